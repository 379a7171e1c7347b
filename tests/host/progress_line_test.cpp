/*
 * Compares the exact bytes that progress_line writes to a memory stream, with times made up by the
 * test so that it never sleeps.
 */
#include "host/progress_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velmir::test {
namespace {

using namespace velmir::host;

using namespace std::chrono_literals;

TEST(ProgressLine, RedrawsAtMostEvery100MsEvenWhenErasedInBetween) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* terminal = ::open_memstream(&data, &size);
  ASSERT_NE(terminal, nullptr);
  const progress_line::clock::time_point start{};
  {
    progress_line progress(terminal, true, 5);
    progress.show(0, start);
    progress.erase();                // output of the first file
    progress.show(1, start + 10ms);  // too soon: stays erased
    progress.erase();                // nothing shown, nothing to erase
    progress.show(2, start + 100ms);
  }
  // Only a flush or close brings data and size up to date.
  std::fflush(terminal);
  // The show at 10 ms and the erase after it add no bytes; exactly 100 ms after the last drawing
  // is late enough.
  EXPECT_EQ(std::string(data, size),
            "\r\033[Kvelmir-host: 0 of 5 files\r\033[K\r\033[Kvelmir-host: 2 of 5 files");
  std::fclose(terminal);
  std::free(data);
}

}  // namespace
}  // namespace velmir::test
