/*
 * Checks that html_text turns arbitrary bytes into text for a page: markup becomes entities, valid
 * UTF-8 stays, and control characters, reordering characters and invalid bytes appear as visible
 * escapes. A table of cases feeds a single parameterized test.
 */
#include "host/print/html_text.h"

#include <gtest/gtest.h>

namespace velmir::test {
namespace {

using namespace velmir::host;

struct escape_case {
  const char* name;
  std::string bytes;
  std::string page;
};

// GoogleTest finds this by argument lookup and prints the name in its reports instead of the raw
// bytes.
void PrintTo(const escape_case& c, std::ostream* out) { *out << c.name; }

std::string esc(const char* shown) { return std::string("<span class=\"esc\">") + shown + "</span>"; }

// The control bytes are given with their length, as the zero byte would otherwise end the string.
// Invalid sequences are escaped byte by byte: the surrogate ED A0 80 gives three escapes.
const escape_case escape_cases[] = {
    {"Markup", "</script><b a=\"1\" b='2'>&amp;", "&lt;/script&gt;&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;amp;"},
    {"UTF8StaysAsItIs", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    {"TabStays", "a\tb", "a\tb"},
    {"ControlBytes", std::string("\x01\x00\x1b\x7f", 4) + "\r", esc("\\x01") + esc("\\x00") + esc("\\x1B") + esc("\\x7F") + esc("\\x0D")},
    {"C1Control", "\xc2\x85", esc("\\u0085")},
    {"ReorderingCharacters", "a\xe2\x80\xae" "b\xe2\x81\xa6", "a" + esc("\\u202E") + "b" + esc("\\u2066")},
    {"StrayContinuationByte", "\x80x", esc("\\x80") + "x"},
    {"OverlongForm", "\xc0\xaf", esc("\\xC0") + esc("\\xAF")},
    {"Surrogate", "\xed\xa0\x80", esc("\\xED") + esc("\\xA0") + esc("\\x80")},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", esc("\\xF4") + esc("\\x90") + esc("\\x80") + esc("\\x80")},
    {"SequenceCutShort", "\xe2\x82", esc("\\xE2") + esc("\\x82")},
    {"SequenceCutByMarkup", "\xe2<", esc("\\xE2") + "&lt;"},
};

class HtmlText : public ::testing::TestWithParam<escape_case> {};

TEST_P(HtmlText, ShowsEveryByteAndRunsNothing) { EXPECT_EQ(html_text(GetParam().bytes), GetParam().page); }

// The case names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Bytes, HtmlText, ::testing::ValuesIn(escape_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmir::test
