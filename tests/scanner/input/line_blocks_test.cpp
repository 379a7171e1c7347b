#include "scanner/input/line_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

// Reads the file through blocks of the given size, checking that every block
// holds whole lines.
std::string read_through_blocks(const std::string& path, std::size_t block_size) {
  auto file = velmir::text_file::open(path.c_str());
  EXPECT_TRUE(file);
  velmir::line_blocks blocks(*file, block_size);
  std::string text;
  std::string_view block;
  velmir::read_status status;
  while ((status = blocks.next(block)) == velmir::read_status::more) {
    EXPECT_FALSE(block.empty());
    text += block;
    if (block.back() != '\n') {
      EXPECT_EQ(blocks.next(block), velmir::read_status::end) << "a cut line must be the file's last";
      break;
    }
  }
  return text;
}

TEST(LineBlocks, EveryBlockSizeGivesTheWholeTextInWholeLines) {
  const velmir::test::scratch_dir dir;
  std::string long_line(5000, 'x');
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a\nbb\n\nccc\n", "a\nbb\n\nccc\n"},
      {"a\r\nb\rc\r\n", "a\nbc\n"},
      {"last line without end", "last line without end"},
      {"ab\ncd\x1a" "ef\ngh\n", "ab\ncd"},
      {"\x1a", ""},
      {"short\n" + long_line + "\nend", "short\n" + long_line + "\nend"},
  };
  for (const auto& c : cases) {
    std::string path = dir.write("source.c", c.bytes);
    for (std::size_t block_size : {1u, 2u, 3u, 7u, 64u, 1u << 20}) {
      EXPECT_EQ(read_through_blocks(path, block_size), c.text) << c.bytes.substr(0, 40) << " / " << block_size;
    }
  }
}

// What follows a byte 0 is never searched, so a long line's rest behind it
// is dropped as it is read: a block never holds more than the line up to
// its byte 0, however long the rest.
TEST(LineBlocks, ALongLineIsHeldOnlyUpToItsFirstByteZero) {
  const velmir::test::scratch_dir dir;
  const std::string tail(256 << 10, '\0');
  const std::string path = dir.write("source.c", std::string("ab\0", 3) + tail + std::string("x\0y\nFoo\nbar\0", 12) + tail);
  for (std::size_t block_size : {1u, 7u, 64u, 4096u}) {
    auto file = velmir::text_file::open(path.c_str());
    ASSERT_TRUE(file);
    velmir::line_blocks blocks(*file, block_size);
    std::string text;
    std::string_view block;
    while (blocks.next(block) == velmir::read_status::more) {
      EXPECT_LE(block.size(), std::max<std::size_t>(block_size, 4) + 4) << block_size;
      text += block;
    }
    EXPECT_EQ(text, std::string("ab\0\nFoo\nbar\0", 12)) << block_size;
  }
}

TEST(CountLines, ALastLineWithoutLineEndCounts) {
  struct Case {
    std::string_view block;
    std::size_t lines;
  } cases[] = {{"", 0}, {"\n", 1}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"\n\n\n", 3}};
  for (const auto& c : cases) EXPECT_EQ(velmir::count_lines(c.block), c.lines) << c.block;
}

}  // namespace
