// The capture reader on its own: bytes served by a fake read_file become
// bounded lines.
#include "capture_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_host.h"

namespace velmir::test {
namespace {

using velmir::filter::capture_reader;
using velmir::filter::next_line;

// What any line of 133 or more a's becomes: 125 kept characters and six dots.
const std::string cut_line = std::string(125, 'a') + "......";

std::string chars(std::size_t count, char c = 'a') { return std::string(count, c); }

// The 0 is added as a char because a string literal converted to std::string would stop at it.
std::string with_zero(const char* before, const char* after) {
  return std::string(before) + '\0' + after;
}

// Lines of a capture of many lines, each of the given length.
std::string many_lines(int count, std::size_t length) {
  std::string capture;
  for (int i = 0; i < count; ++i) capture += chars(length, static_cast<char>('a' + i % 26)) + "\n";
  return capture;
}

// Has to use the same letters as many_lines. Neighbouring lines differ, so a lost, repeated or
// merged line shows up in the comparison.
std::vector<std::string> many_lines_read(int count, std::size_t length) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(chars(length, static_cast<char>('a' + i % 26)));
  return lines;
}

// Reads every line that the reader gives before its first null.
struct reading {
  std::vector<std::string> lines;
  // Stays false when the bound on the lines stops the loop before a null arrives.
  bool ended = false;
};

// The reader is static and keeps its state from one call to the next, so start_capture has to
// clear whatever an earlier capture left. The buffer starts as B's, so a byte that the host never
// placed would show up in a line.
reading read_all(fake_host& host) {
  static capture_reader reader;
  std::vector<uint8_t> buffer(velmir::filter::capture_read_size, 'B');
  velmir::filter::start_capture(reader, host.services(), host.capture_handle, buffer.data());
  reading result;
  // A bound on the lines keeps a reader that never ends from hanging the test.
  for (int i = 0; i < 20000; ++i) {
    const char* line = next_line(reader);
    if (line == nullptr) {
      result.ended = true;
      break;
    }
    result.lines.emplace_back(line);
  }
  return result;
}

struct reader_case {
  const char* name;
  std::string capture;
  // Entry i caps the bytes that read i places; reads past the end of the list are capped only by
  // the count asked for.
  std::vector<std::size_t> chunk_sizes;
  std::vector<std::string> lines;
};
// GoogleTest finds this by its name and prints the case's name instead of its whole capture.
void PrintTo(const reader_case& test, std::ostream* out) { *out << test.name; }

class CaptureReaderTest : public ::testing::TestWithParam<reader_case> {};

TEST_P(CaptureReaderTest, CutsTheCaptureIntoLines) {
  fake_host host;
  host.capture = GetParam().capture;
  host.chunk_sizes = GetParam().chunk_sizes;
  const reading result = read_all(host);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.lines, GetParam().lines);
  // Besides the size and handle of each read, this checks that the reader calls no other service.
  // The buffer is "other" because it is the test's own vector, not a block from alloc_block.
  for (const std::string& call : host.calls) EXPECT_EQ(call, "read_file(5, other, 7000)");
}

// "\r\n" counts as two line ends, hence the empty string after each such line. 132 characters are
// the longest line kept whole. In LinesAcrossWholeReads each line takes 99 bytes, so 70 lines fill
// 6930 and the first read of 7000 stops 70 bytes into the next line.
const reader_case reader_cases[] = {
    {"Empty", "", {}, {}},
    {"CarriageReturnLineFeed", "one\r\ntwo\r\n", {}, {"one", "", "two", ""}},
    {"LineFeed", "one\ntwo\n", {}, {"one", "two"}},
    {"CarriageReturn", "one\rtwo\r", {}, {"one", "two"}},
    {"LastLineWithoutEnd", "one\ntwo", {}, {"one", "two"}},
    {"EmptyLines", "\n\nx\n", {}, {"", "", "x"}},
    {"TabsAndBlanksKept", " \ta b\t\n", {}, {" \ta b\t"}},
    {"Chars132", chars(132) + "\r\nnext\r\n", {}, {chars(132), "", "next", ""}},
    {"Chars133WithCarriageReturnLineFeed", chars(133) + "\r\nnext\r\n", {},
     {cut_line, "", "next", ""}},
    {"Chars133WithLineFeedKeepsNextLine", chars(133) + "\nnext\n", {}, {cut_line, "next"}},
    {"Chars133WithCarriageReturnKeepsNextLine", chars(133) + "\rnext\r", {}, {cut_line, "next"}},
    {"Chars133AtEnd", chars(133), {}, {cut_line}},
    {"Chars134WithCarriageReturnLineFeed", chars(134) + "\r\nnext\r\n", {},
     {cut_line, "", "next", ""}},
    {"Chars134WithLineFeed", chars(134) + "\nnext\n", {}, {cut_line, "next"}},
    {"Chars134AtEnd", chars(134), {}, {cut_line}},
    {"Chars300WithLineFeed", chars(300) + "\nnext\n", {}, {cut_line, "next"}},
    {"OverlongEndedByZeroByte", chars(300) + with_zero("", "next\n"), {}, {cut_line, "next"}},
    {"CutKeepsFirst125", chars(125, 'k') + chars(20, 'z') + "\n", {},
     {chars(125, 'k') + "......"}},
    {"LineSplitAcrossRefills", "first line\nsecond\n", {3, 4, 1, 100}, {"first line", "second"}},
    {"LineEndSplitAcrossRefills", "one\r\ntwo\r\n", {4, 1}, {"one", "", "two", ""}},
    {"OverlongLineInSmallRefills", chars(140) + "\nnext\n", std::vector<std::size_t>(30, 7),
     {cut_line, "next"}},
    {"OneByteRefills", "ab\ncd", std::vector<std::size_t>(10, 1), {"ab", "cd"}},
    {"LinesAcrossWholeReads", many_lines(100, 98), {}, many_lines_read(100, 98)},
    {"ZeroByteInsideLine", with_zero("ab", "cd\n"), {}, {"ab", "cd"}},
    {"ZeroByteAtLineStartEndsReading", with_zero("ab\n", "cd\n"), {}, {"ab"}},
    {"ZeroByteAfterCarriageReturn", with_zero("ab\r", "cd\n"), {}, {"ab"}},
    {"ZeroByteFirst", with_zero("", "abc\n"), {}, {}},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, CaptureReaderTest, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureReaderEnd, EveryCallAfterTheEndRefillsAndGivesNull) {
  fake_host host;
  host.capture = "one";
  static capture_reader reader;
  std::vector<uint8_t> buffer(velmir::filter::capture_read_size);
  velmir::filter::start_capture(reader, host.services(), host.capture_handle, buffer.data());
  EXPECT_STREQ(next_line(reader), "one");  // the second read finds the end
  EXPECT_EQ(next_line(reader), nullptr);
  EXPECT_EQ(next_line(reader), nullptr);
  // The first read places "one", the second places nothing and so ends that line, and each of the
  // two null results costs one more empty read.
  EXPECT_EQ(host.count("read_file"), 4);
}

// The a's and the line feed make exactly 7000 bytes, the largest result that is still data; one
// more would count as a failed read. "after" then has to come from the second read.
TEST(ReadSize, AReadOfExactlyTheReadSizeIsData) {
  fake_host host;
  host.capture = chars(6999) + "\n" + "after\n";
  const reading result = read_all(host);
  ASSERT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0], cut_line);
  EXPECT_EQ(result.lines[1], "after");
}

}  // namespace
}  // namespace velmir::test
