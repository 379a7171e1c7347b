// Byte offsets against protocol positions, in both encodings, for a table
// of lines that mix ASCII, multi-byte UTF-8, bytes that are not UTF-8,
// tabs and every kind of line break.
#include <gtest/gtest.h>

#include "lsp/text_positions.h"

namespace velmir::test {
namespace {

using namespace velmir::lsp;

// One byte offset and the position it must come out as in each encoding. Line and character both
// count from 0. Behind a four-byte letter, for example, the character is 2 in UTF-16 code units
// but 4 in UTF-8 bytes.
struct position_case {
  const char* name;
  std::string text;
  std::size_t offset;
  text_position utf16;
  text_position utf8;
};

const position_case position_cases[] = {
    {"ascii", "int x;", 4, {0, 4}, {0, 4}},
    {"a tab is one unit", "\tx", 1, {0, 1}, {0, 1}},
    {"behind a two-byte letter", "\xC3\xA9x", 2, {0, 1}, {0, 2}},
    {"behind a three-byte letter", "\xE2\x82\xAC" "x", 3, {0, 1}, {0, 3}},
    {"behind a four-byte letter: a surrogate pair", "\xF0\x9F\x98\x80x", 4, {0, 2}, {0, 4}},
    {"an invalid byte is one U+FFFD", "\xFFx", 1, {0, 1}, {0, 1}},
    {"a cut sequence: each byte one U+FFFD", "\xE2\x82x", 2, {0, 2}, {0, 2}},
    {"an overlong form is not UTF-8", "\xC0\xAFx", 2, {0, 2}, {0, 2}},
    {"an encoded surrogate is not UTF-8", "\xED\xA0\x80x", 3, {0, 3}, {0, 3}},
    {"on the second LF line", "a\n\xC3\xA9x", 4, {1, 1}, {1, 2}},
    {"after CR LF", "a\r\nbc", 4, {1, 1}, {1, 1}},
    {"after a lone CR", "a\rbc", 3, {1, 1}, {1, 1}},
    {"on an empty last line", "a\n", 2, {1, 0}, {1, 0}},
};

class TextPositions : public testing::TestWithParam<position_case> {};

// Runs each row in both directions, so a row's offset must lie where a code point or an invalid
// byte starts, or at the text's end. An offset inside a letter could not come back from its
// position.
TEST_P(TextPositions, OffsetAndPositionAgree) {
  const position_case& c = GetParam();
  const std::vector<std::size_t> starts = line_starts(c.text);
  EXPECT_EQ(position_of(c.text, starts, c.offset, position_encoding::utf16), c.utf16);
  EXPECT_EQ(position_of(c.text, starts, c.offset, position_encoding::utf8), c.utf8);
  EXPECT_EQ(offset_of(c.text, starts, c.utf16, position_encoding::utf16), c.offset);
  EXPECT_EQ(offset_of(c.text, starts, c.utf8, position_encoding::utf8), c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPositions, testing::ValuesIn(position_cases),
                         [](const testing::TestParamInfo<position_case>& info) {
                           // Test names may hold only letters, digits and underscores, so "a tab
                           // is one unit" becomes "a_tab_is_one_unit". Names must still differ
                           // after this, as gtest refuses duplicates.
                           std::string name;
                           // The cast matters because isalnum is undefined for a negative char.
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

struct clamp_case {
  const char* name;
  text_position asked;
  std::size_t offset;
};

// "ab\r\n\xF0\x9F\x98\x80z": line 0 is "ab", line 1 a surrogate pair and z.
const clamp_case clamp_cases[] = {
    {"past the line's end: its end, before the CR", {0, 9}, 2},
    {"past the last line: the text's end", {5, 0}, 9},
    {"inside a surrogate pair: the code point's start", {1, 1}, 4},
    {"a negative character: the line's start", {1, -3}, 4},
};

TEST(TextPositionsClamped, PositionsOutsideTheTextComeToItsEdges) {
  const std::string text = "ab\r\n\xF0\x9F\x98\x80z";
  const std::vector<std::size_t> starts = line_starts(text);
  for (const clamp_case& c : clamp_cases)
    EXPECT_EQ(offset_of(text, starts, c.asked, position_encoding::utf16), c.offset) << c.name;
}

}  // namespace
}  // namespace velmir::test
