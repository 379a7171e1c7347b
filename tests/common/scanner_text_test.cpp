/*
 * Checks how append_line_text builds up one line from pieces: it adds to the text already there,
 * leaves out bytes 13, and returns true once a byte 0 ends the line. The caller must then stop, as
 * the loop here does.
 */
#include "common/scanner_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmir::test {
namespace {

using namespace velmir::common;

struct pieces_and_text {
  std::vector<std::string> pieces;  // of one line, in order, until one is cut
  std::string text;
  bool cut;
};

void PrintTo(const pieces_and_text& tried, std::ostream* out) {
  for (const std::string& piece : tried.pieces) *out << ::testing::PrintToString(piece) << " ";
}

class line_text_test : public ::testing::TestWithParam<pieces_and_text> {};

TEST_P(line_text_test, drops_bytes_13_and_ends_at_a_byte_0) {
  std::string text = "kept:";
  bool cut = false;
  for (const std::string& piece : GetParam().pieces)
    if (!cut) cut = append_line_text(text, piece);
  EXPECT_EQ(text, "kept:" + GetParam().text);
  EXPECT_EQ(cut, GetParam().cut);
}

using namespace std::string_literals;
// The s suffix keeps the bytes after a zero in the literal. In the third case the first piece is
// cut after a, so d is never appended.
INSTANTIATE_TEST_SUITE_P(pieces, line_text_test,
                         ::testing::Values(pieces_and_text{{"gets(buf);"}, "gets(buf);", false},
                                         pieces_and_text{{"a\rb\r", "\rc"}, "abc", false},
                                         pieces_and_text{{"a\r\0b\rc"s, "d"}, "a", true},
                                         pieces_and_text{{"ab", "\0cd"s}, "ab", true},
                                         pieces_and_text{{"", "\r\r"}, "", false}));

}  // namespace
}  // namespace velmir::test
