#include "scanner/input/line_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

constexpr std::size_t overlap = 3;

// Reads the file through blocks of the given size, checking that every block
// holds whole lines or a piece of a long line that begins with the end of
// the piece before.
std::string read_through_blocks(const std::string& path, std::size_t block_size) {
  auto file = velmir::text_file::open(path.c_str());
  EXPECT_TRUE(file);
  velmir::line_blocks blocks(*file, block_size, overlap);
  std::string text;
  std::string_view block;
  velmir::read_status status;
  std::size_t line_start = 0;  // in text
  while ((status = blocks.next(block)) == velmir::read_status::more) {
    EXPECT_FALSE(block.empty());
    const std::size_t repeated = blocks.repeated();
    EXPECT_EQ(blocks.first_line_continued(), repeated > 0);
    EXPECT_EQ(text.substr(text.size() - repeated), block.substr(0, repeated));
    EXPECT_EQ(blocks.first_line_offset(), text.size() - repeated - line_start);
    text += block.substr(repeated);
    if (blocks.last_line_goes_on()) {
      EXPECT_EQ(block.find('\n'), std::string_view::npos);
      EXPECT_GE(block.size() - repeated, block_size) << "a piece moves on by a block";
      continue;
    }
    line_start = text.size();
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
    velmir::line_blocks blocks(*file, block_size, overlap);
    std::string text;
    std::string_view block;
    while (blocks.next(block) == velmir::read_status::more) {
      EXPECT_LE(block.size(), std::max<std::size_t>(block_size, 4) + 4) << block_size;
      text += block.substr(blocks.repeated());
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
}  // namespace velmir::test
