// The stream a large file's scan writes while the filter reads it: what is
// written comes out whole and in order, the writer waits past the limit and
// never once the reader has let go.
#include "host/capture/capture_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmir::test {
namespace {

using host::capture_stream;

std::string read_all(capture_stream& stream, std::size_t piece) {
  // A read may give fewer bytes than asked for, so only the part it filled is appended; 0 means
  // the end.
  std::string read;
  std::string buffer(piece, '\0');
  for (std::size_t got; (got = stream.read(buffer.data(), piece)) != 0;) read.append(buffer.data(), got);
  return read;
}

TEST(CaptureStream, ComesOutWholeAndInOrderWhateverTheSizesOfWritesAndReads) {
  // Every case writes more in total than its limit, so the writer depends on the reader making
  // room: 700 bytes pass through a limit of 10, and in the third case a single write of 100 is
  // larger than the limit of 64.
  const struct {
    std::size_t limit, write_size, read_size, writes;
  } cases[] = {{1, 1, 1, 100}, {10, 7, 3, 100}, {64, 100, 7000, 50}, {4096, 5000, 16, 20}, {1 << 20, 4096, 7000, 300}};
  for (const auto& c : cases) {
    capture_stream stream(c.limit);
    std::string written;
    for (std::size_t write = 0; write < c.writes; ++write)
      for (std::size_t at = 0; at < c.write_size; ++at) written += static_cast<char>('a' + (write * 7 + at) % 26);
    // The writer needs its own thread, since nothing would be reading while it waits. Its end() is
    // what lets read_all finish.
    std::thread writer([&] {
      for (std::size_t at = 0; at < written.size(); at += c.write_size)
        EXPECT_EQ(stream.write(std::string_view(written).substr(at, c.write_size)), 0);
      stream.end();
    });
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(read_all(stream, c.read_size), written) << c.limit << " " << c.write_size << " " << c.read_size;
    writer.join();
  }
}

TEST(CaptureStream, AWriterPastTheLimitWaitsUntilTheReaderLetsGo) {
  capture_stream stream(8);
  ASSERT_TRUE(stream.open());
  // Exactly the limit of 8 fits without waiting; the next write is the one that must wait.
  EXPECT_EQ(stream.write("12345678"), 0);
  std::atomic<bool> second_written = false;
  std::thread writer([&] {
    EXPECT_EQ(stream.write("more"), 0);
    second_written = true;
    // Dropped from here on, without waiting.
    for (int write = 0; write < 1000; ++write) EXPECT_EQ(stream.write("12345678"), 0);
    stream.end();
  });
  // A writer slow to start also leaves the flag false, so a loaded machine can't make this check
  // fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(second_written) << "the writer went on past the limit";
  stream.let_go();
  writer.join();
  char buffer[16];
  // The 8 bytes written before let_go are not handed out any more either.
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 0u);
}

TEST(CaptureStream, IsReadOnceAndAnEmptyOneEndsAtOnce) {
  capture_stream stream(16);
  stream.end();
  // An ended, empty stream can still be opened, but only the first open succeeds.
  EXPECT_TRUE(stream.open());
  EXPECT_FALSE(stream.open());
  char buffer[4];
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace velmir::test
