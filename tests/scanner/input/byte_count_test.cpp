// The byte walks against a byte loop, at the sizes where their vector steps
// and counting rounds begin and end.
#include "scanner/input/byte_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmir::test {
namespace {

constexpr std::size_t sizes[] = {0, 1, 15, 16, 63, 64, 65, 4031, 4032, 4033, 8064, 8065, 20000};

std::size_t counted_by_loop(const std::string& text, char byte) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
}

// Every byte the one counted (so each counter of a round fills up), every
// other one, and every seventh.
TEST(CountByte, CountsAsAByteLoopDoes) {
  for (std::size_t size : sizes) {
    for (std::size_t every : {1, 2, 7}) {
      std::string text(size, 'x');
      for (std::size_t at = 0; at < size; at += every) text[at] = '\n';
      EXPECT_EQ(velmir::count_byte(text, '\n'), counted_by_loop(text, '\n')) << size << " bytes, every " << every;
    }
  }
}

// Either byte, alone or behind the other, anywhere from the first byte to
// the last.
TEST(FindEitherByte, FindsTheFirstOfEither) {
  for (std::size_t size : sizes) {
    const std::string plain(size, 'x');
    EXPECT_EQ(velmir::find_either_byte(plain, '\r', '\x1a'), std::string::npos) << size;
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      if (at >= size) continue;
      for (char found : {'\r', '\x1a'}) {
        std::string text = plain;
        text[at] = found;
        if (at + 1 < size) text[at + 1] = found == '\r' ? '\x1a' : '\r';
        EXPECT_EQ(velmir::find_either_byte(text, '\r', '\x1a'), at) << size << " bytes, at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace velmir::test
