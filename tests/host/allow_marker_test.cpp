/*
 * Checks that allow markers are read out of a source line, matched against rules and written back
 * as text. A table of lines goes through allow_markers_in, and whole marker lists are compared by
 * equality; on, next and malformed build the expected ones. Later tests hand such markers straight
 * to holds_back and marker_holding_back, or send the text of allow_marker_for back through the
 * reader.
 */
#include "host/walk/allow_marker.h"

#include <gtest/gtest.h>

namespace velmir::host {
namespace {

}  // namespace

// GoogleTest finds PrintTo through the argument's own namespace and does not look inside an
// unnamed one, so this overload stands between the two unnamed blocks. The one for marker_case
// belongs inside, next to its type.
void PrintTo(const allow_marker& marker, std::ostream* out) {
  *out << "column " << marker.column << (marker.next_line ? " next line" : "") << (marker.malformed ? " malformed" : "");
  for (const std::string& name : marker.names) *out << " \"" << name << "\"";
  *out << " quoted " << marker.quotes_from << "-" << marker.quotes_to;
}

namespace {

struct marker_case {
  const char* name;
  std::string line;
  std::vector<allow_marker> markers;
};

void PrintTo(const marker_case& c, std::ostream* out) { *out << c.name; }

// quoted: the columns of the first opening and the last closing quote.
using quote_columns = std::pair<std::int64_t, std::int64_t>;

// Columns count from 1 and point at the v of "velmir:". No names means the marker holds back every
// rule, and quoted stays 0 and 0 when there is no complete name.
allow_marker on(std::int64_t column, std::vector<std::string> names = {}, quote_columns quoted = {}) {
  return {column, false, false, std::move(names), quoted.first, quoted.second};
}
allow_marker next(std::int64_t column, std::vector<std::string> names = {}, quote_columns quoted = {}) {
  return {column, true, false, std::move(names), quoted.first, quoted.second};
}
allow_marker malformed(std::int64_t column, bool next_line, std::vector<std::string> names = {},
                       quote_columns quoted = {}) {
  return {column, next_line, true, std::move(names), quoted.first, quoted.second};
}

// In OneName, "velmir:" fills columns 4 to 10 and "allow" 12 to 16, so the quotes sit at 18 and
// 24. Columns count characters as written: each escape in EscapedQuoteAndBackslash takes two,
// which puts its last quote at 36. A malformed marker keeps the names read before the bad one, and
// its quoted columns end with them, as 28 and 30 in UnknownEscape show.
const marker_case marker_cases[] = {
    {"None", "strcpy(a, b);", {}},
    {"Bare", "x(); // velmir: allow", {on(9)}},
    {"NoBlankAfterTheColon", "//velmir:allow", {on(3)}},
    {"TabsAfterTheColon", "//velmir:\t allow", {on(3)}},
    {"NextLine", "// velmir: allow-next-line", {next(4)}},
    {"OneName", "// velmir: allow \"gets(\"", {on(4, {"gets("}, {18, 24})}},
    {"NamesWithBlanksCommasBrackets", "/* velmir: allow \"strcpy(\" \"a, b\"\t\"[x] y\" */",
     {on(4, {"strcpy(", "a, b", "[x] y"}, {18, 41})}},
    {"NextLineWithNames", "# velmir: allow-next-line \"gets(\"", {next(3, {"gets("}, {27, 33})}},
    {"EscapedQuoteAndBackslash", R"(// velmir: allow "say \"hi\"" "a\\b")", {on(4, {"say \"hi\"", "a\\b"}, {18, 36})}},
    {"NamesEndAtOtherText", "// velmir: allow \"a\" because \"b\"", {on(4, {"a"}, {18, 20})}},
    {"NotAWordOfItsOwn", "// velmir: allowed velmir: allow-all velmir: allow_x", {}},
    {"NotThePrefixAlone", "// velmir: al velmir:", {}},
    {"CaseMatters", "// Velmir: allow VELMIR: ALLOW", {}},
    {"TwoOnOneLine", "x // velmir: allow \"a\" velmir: allow-next-line", {on(6, {"a"}, {20, 22}), next(24)}},
    {"UnclosedName", "// velmir: allow \"strcpy(", {malformed(4, false)}},
    {"UnknownEscape", R"(// velmir: allow-next-line "a" "b\n")", {malformed(4, true, {"a"}, {28, 30})}},
};

class AllowMarkers : public ::testing::TestWithParam<marker_case> {};

TEST_P(AllowMarkers, AreFoundWithTheirNames) {
  EXPECT_EQ(allow_markers_in(GetParam().line), GetParam().markers);
}

// The name becomes part of the test's name, so each case needs its own, made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lines, AllowMarkers, ::testing::ValuesIn(marker_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AllowMarker, HoldsBackTheRulesItNamesByTheTextBeforeTheirComma) {
  const allow_marker every = on(1);
  const allow_marker named = on(1, {"strcpy(", "a, b"});
  EXPECT_TRUE(every.holds_back("anything,at all"));
  EXPECT_TRUE(named.holds_back("strcpy(,copies without a bound"));
  // The first comma here is part of the name, so a rule cannot be matched by cutting it at its
  // first comma.
  EXPECT_TRUE(named.holds_back("a, b,a name with a comma"));
  EXPECT_FALSE(named.holds_back("strcpy,no bracket"));
  EXPECT_FALSE(named.holds_back("strcpy(x,longer name"));
  // The comma after the name is required, even when the rest is equal.
  EXPECT_FALSE(named.holds_back("strcpy("));
  // This marker has no names either, but being malformed it holds back nothing rather than
  // everything.
  EXPECT_FALSE(malformed(1, false).holds_back("anything,at all"));
}

TEST(AllowMarker, OnItsOwnLineAllowAndOnTheLineBeforeAllowNextLineHoldBack) {
  const std::vector<allow_marker> both = {on(1, {"a"}), next(20, {"b"})};
  const std::vector<allow_marker> none;
  // The first list is the rule's own line, the second the line before. The result points into the
  // list passed in, so the tests compare addresses.
  EXPECT_EQ(marker_holding_back(both, none, "a,x"), &both[0]);
  EXPECT_EQ(marker_holding_back(both, none, "b,x"), nullptr);
  EXPECT_EQ(marker_holding_back(none, both, "b,x"), &both[1]);
  EXPECT_EQ(marker_holding_back(none, both, "a,x"), nullptr);
  // Its own line's marker first: the one a report of unused markers counts.
  const std::vector<allow_marker> every_next = {next(1)};
  const std::vector<allow_marker> every_own = {on(1)};
  EXPECT_EQ(marker_holding_back(every_own, every_next, "a,x"), &every_own[0]);
}

TEST(AllowMarker, OnlyWhatBeginsBetweenItsQuotesIsItsOwnText) {
  const std::vector<allow_marker> markers = allow_markers_in("gets(); // velmir: allow-next-line \"gets(\" \"x\" gets(");
  // The opening quotes are at 36 and 44, the closing ones at 42 and 46. Everything strictly
  // between 36 and 46 counts, even the blank at 43 between two names; the outer quotes do not.
  for (const auto& [column, own] : {std::pair{1, false}, {36, false}, {37, true}, {43, true}, {45, true},
                                    {46, false}, {48, false}}) {
    EXPECT_EQ(in_quoted_names(markers, column), own) << "column " << column;
  }
  EXPECT_FALSE(in_quoted_names(allow_markers_in("// velmir: allow \"gets("), 19)) << "an unclosed name";
}

TEST(AllowMarker, OneWrittenForARuleReadsBackAsThatRule) {
  // Quotes and backslashes have to be escaped on writing: the final backslash of the fourth name
  // would otherwise swallow the closing quote.
  for (const std::string name : {"strcpy(", "a, b [x]", "say \"hi\"", "a\\b\\", "\\\""}) {
    SCOPED_TRACE(name);
    const std::string written = allow_marker_for(name);
    // The text before the marker is 8 characters long, so the marker starts at 9, its opening
    // quote is at 23 and its last character, the closing quote, at 8 plus its length.
    const quote_columns quoted{23, 8 + static_cast<std::int64_t>(written.size())};
    EXPECT_EQ(allow_markers_in("x(); // " + written), std::vector<allow_marker>{on(9, {name}, quoted)}) << written;
  }
}

}  // namespace
}  // namespace velmir::host
