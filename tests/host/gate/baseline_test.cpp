/*
 * Checks the text form of a baseline, the line hash its entries carry and the total of the entries
 * that stay unmatched. The tests build entries or raw text, pass them through format_baseline and
 * parse_baseline, and compare the result with literal text, so a change to the format shows up
 * here byte by byte. Damaged texts come from a table that drives one parameterized test. In the
 * parser calls, the second argument "b" is the name that messages put before the line number.
 */
#include "host/gate/baseline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "host/gate/baseline_check.h"
#include "host/gate/baseline_line_hash.h"


namespace velmir::test {
namespace {

using namespace velmir::host;

// The first two values pin the algorithm itself, since baselines already written hold these
// hashes. The comparisons after them fix which edits keep a hash: blanks and tabs may come and go,
// but the order of the other bytes counts.
TEST(LineHash, IsFnv1aOfTheBytesWithoutBlanksAndTabs) {
  // FNV-1a 64 of "" and of "a", as published for it.
  EXPECT_EQ(hash_of_line(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(hash_of_line("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(hash_of_line(" \ta \t"), hash_of_line("a"));
  EXPECT_EQ(hash_of_line("f(a, b);"), hash_of_line("f(a,b);"));
  EXPECT_NE(hash_of_line("f(a,b);"), hash_of_line("f(b,a);"));
  // The hash carries its state from one add to the next, so a line fed in pieces gets the value of
  // the whole line, wherever it is cut.
  baseline_line_hash pieces;
  pieces.add("f(a,");
  pieces.add(" b);");
  EXPECT_EQ(pieces.value(), hash_of_line("f(a,b);"));
}

TEST(Baseline, EveryPathAndRuleRoundTripsSorted) {
  baseline_entries entries;
  entries["src/z.c"][{"NAME", 1}] = {2, 10, 3};
  // Tab, line feed, carriage return and backslash would break the fields or lines of the format,
  // so they are written as two-character escapes. The path sorts by its real bytes, before
  // "src/a.c".
  entries["a\tb\\c\nd\re.c"][{"strcpy(", 0xfedcba9876543210ull}] = {1, 1, 1};
  // A hash of 0 is still written as 16 digits. This entry is added before NAME of the same file
  // but comes out after it, as rules sort within a path and hashes within a rule.
  entries["src/a.c"][{"with\ttab, and \\ [x]", 0}] = {7, 99999, 70000};
  entries["src/a.c"][{"NAME", 2}] = {1, 5, 5};
  const std::string text = format_baseline(entries);
  EXPECT_EQ(text,
            "velmir baseline 1\n"
            "a\\tb\\\\c\\nd\\re.c\tstrcpy(\tfedcba9876543210\t1\t1:1\n"
            "src/a.c\tNAME\t0000000000000002\t1\t5:5\n"
            "src/a.c\twith\\ttab, and \\\\ [x]\t0000000000000000\t7\t99999:70000\n"
            "src/z.c\tNAME\t0000000000000001\t2\t10:3\n");
  const result<baseline_entries> parsed = parse_baseline(text, "b");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(parsed.value(), entries);
}

// The parser does not rely on sorted input: b.c with hash 2 comes first here, yet formatting puts
// a.c first and then b.c with hash 1 before hash 2. Only a repeated path, rule and hash is
// refused.
TEST(Baseline, EntriesOutOfOrderAreTakenAsWell) {
  const result<baseline_entries> parsed = parse_baseline(
      "velmir baseline 1\nb.c\tR\t0000000000000002\t1\t1:1\na.c\tR\t0000000000000001\t1\t1:1\n"
      "b.c\tR\t0000000000000001\t3\t1:1\n",
      "b");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(format_baseline(parsed.value()),
            "velmir baseline 1\na.c\tR\t0000000000000001\t1\t1:1\nb.c\tR\t0000000000000001\t3\t1:1\n"
            "b.c\tR\t0000000000000002\t1\t1:1\n");
}

TEST(Baseline, AnEmptyOneIsItsHeader) {
  EXPECT_EQ(format_baseline({}), "velmir baseline 1\n");
  const result<baseline_entries> parsed = parse_baseline("velmir baseline 1\n", "b");
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed.value().empty());
}

TEST(Baseline, OneEditedOnWindowsIsReadAsWritten) {
  const std::string text = "velmir baseline 1\na\\r.c\tR\t0123456789abcdef\t2\t2:3\nb.c\tR\t0000000000000001\t1\t1:1\n";
  std::string windows = "\xEF\xBB\xBF";
  // Puts a carriage return before each line feed, after the byte order mark set above. The \r in
  // the first path is an escape of two characters, so it must survive while the real carriage
  // returns at the line ends are dropped.
  for (const char byte : text) windows += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
  const result<baseline_entries> parsed = parse_baseline(windows, "b");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(format_baseline(parsed.value()), text);
}

// Two entries hold the largest 64-bit count each, 9223372036854775807. No hit is given to the
// check before file_done, so both stay unmatched, and their sum must stop at that maximum instead
// of turning negative.
TEST(BaselineCheck, CountsAsLargeAsTheyComeAddUpWithoutWrapping) {
  const std::string most = std::to_string(std::numeric_limits<std::int64_t>::max());
  const result<baseline_entries> parsed = parse_baseline(
      "velmir baseline 1\na.c\tR\t0000000000000001\t" + most + "\t1:1\na.c\tR\t0000000000000002\t" + most + "\t1:1\n",
      "b");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  baseline_check check(parsed.value());
  ASSERT_FALSE(check.file_done("a.c", "a.c"));
  EXPECT_EQ(check.unmatched([](std::string_view) { return false; }), std::numeric_limits<std::int64_t>::max());
}

// One damaged text and the start of the message expected for it. The name becomes the end of the
// test's name, so it must be unique and made of letters and digits.
struct corruption {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const corruption& c, std::ostream* out) { *out << c.name; }

// This and the entry below must stay above the table: globals of one source file are initialized
// from top to bottom, and the table's rows copy both strings.
const std::string header = "velmir baseline 1\n";
const std::string good = "a.c\tR\t0123456789abcdef\t1\t2:3\n";

const corruption corruptions[] = {
    {"Empty", "", "b:1: not a velmir baseline: the first line must be \"velmir baseline 1\""},
    {"OtherHeader", "velmir baseline 2\n" + good, "b:1: not a velmir baseline"},
    {"HeaderWithoutLineEnd", "velmir baseline 1", "b:1: the line is cut short"},
    {"TruncatedLastLine", header + good + "a.c\tR\t0123456789abcdef\t1\t2:", "b:3: the line is cut short"},
    {"MissingField", header + "a.c\tR\t0123456789abcdef\t1\n", "b:2: expected 5 tab-separated fields, found 4"},
    {"ExtraField", header + good + "a.c\tR\t0123456789abcdef\t1\t2:3\tx\n", "b:3: expected 5 tab-separated fields, found 6"},
    {"EmptyLine", header + "\n", "b:2: expected 5"},
    {"MergeConflictMarker", header + "<<<<<<< HEAD\n", "b:2: expected 5"},
    {"ZeroCount", header + "a.c\tR\t0123456789abcdef\t0\t2:3\n", "b:2: the count must be a number of 1 or more"},
    {"NegativeCount", header + "a.c\tR\t0123456789abcdef\t-1\t2:3\n", "b:2: the count must be"},
    {"CountNotANumber", header + "a.c\tR\t0123456789abcdef\t1x\t2:3\n", "b:2: the count must be"},
    {"CountTooLarge", header + "a.c\tR\t0123456789abcdef\t99999999999999999999\t2:3\n", "b:2: the count must be"},
    {"ShortHash", header + "a.c\tR\t0123456789abcde\t1\t2:3\n", "b:2: the hash must be 16 lowercase hex digits"},
    {"UppercaseHash", header + "a.c\tR\t0123456789ABCDEF\t1\t2:3\n", "b:2: the hash must be"},
    {"HashNotHex", header + "a.c\tR\t0123456789abcdeg\t1\t2:3\n", "b:2: the hash must be"},
    {"PlaceWithoutColumn", header + "a.c\tR\t0123456789abcdef\t1\t2\n", "b:2: the place first seen must be LINE:COLUMN"},
    {"UnknownEscape", header + "a\\x.c\tR\t0123456789abcdef\t1\t2:3\n", "b:2: an unknown escape"},
    {"BackslashAtTheEnd", header + "a.c\tR\\\t0123456789abcdef\t1\t2:3\n", "b:2: an unknown escape"},
    {"EmptyPath", header + "\tR\t0123456789abcdef\t1\t2:3\n", "b:2: an empty path"},
    {"CarriageReturnWithoutLineFeed", header + "a.c\tR\t0123456789abcdef\t1\t2:3\r", "b:2: the line is cut short"},
    {"Duplicate", header + good + good, "b:3: the same path, rule and hash as an entry before it"},
    {"DuplicateOutOfOrder", header + good + "a.c\tQ\t0123456789abcdef\t1\t2:3\n" + good, "b:4: the same path"},
};

class CorruptBaseline : public ::testing::TestWithParam<corruption> {};

TEST_P(CorruptBaseline, IsRefusedWithItsLine) {
  const result<baseline_entries> parsed = parse_baseline(GetParam().text, "b");
  ASSERT_FALSE(parsed.ok());
  // rfind from position 0 matches only at the start, so a row may give just the first words of a
  // longer message.
  EXPECT_EQ(parsed.error().message().rfind(GetParam().error, 0), 0u) << parsed.error().message();
}

INSTANTIATE_TEST_SUITE_P(Texts, CorruptBaseline, ::testing::ValuesIn(corruptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmir::test
