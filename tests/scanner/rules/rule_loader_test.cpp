/*
 * Checks how rule text becomes a rule table, from the smallest part up: one header line, one entry
 * line, a whole text, then files on disk. The text tests hand a string to load_rules_from_text and
 * look at the status and the table together, because a load that fails can still leave entries
 * behind. The file tests write bytes into a scratch folder and load them by path, which brings in
 * the treatment of bytes 13 and 26 and of paths that cannot be read.
 */
#include "scanner/rules/rule_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using velmir::load_status;

// Each line brings its own line end, so whatever is put behind the last one starts on a new line.
std::string entry_lines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += "N" + std::to_string(i) + "=1;t\n";
  return lines;
}

// Keeps table order and duplicates, so comparing the result checks the order of loading too.
std::vector<std::string> names_of(const velmir::rule_table& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry.name);
  return names;
}

TEST(HeaderLine, MatchesIgnoringTheCaseOfAsciiLettersOnly) {
  struct Case {
    std::string_view line;
    bool matches;
  } cases[] = {
      {"[APIS]", true},   {"[apis]", true},   {"[ApIs]", true},  {" [APIS]", false},
      {"[APIS] ", false}, {"[APIS", false},   {"[APIZ]", false}, {"{APIS]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(velmir::is_header_line(c.line, "[APIS]"), c.matches) << c.line;
}

// The field right after the name is dropped, and runs of delimiters count as one. In
// "Foo=;Bar;Baz" the empty value therefore vanishes, Bar is dropped in its place, Baz becomes the
// text and no fix is left. Blanks go only from the front of a name.
TEST(EntryLine, SplitsIntoNameTextAndFix) {
  struct Case {
    std::string_view line;
    std::string_view name, text;
    std::optional<std::string_view> fix;
  } cases[] = {
      {"Foo=1;Bar;Baz", "Foo", "Bar", "Baz"},
      {"Foo=1;Bar", "Foo", "Bar", std::nullopt},
      {"Foo=;Bar;Baz", "Foo", "Baz", std::nullopt},
      {"Foo=1;;;Bar;;Baz;ignored", "Foo", "Bar", "Baz"},
      {" \tFoo \t=1; Bar ; Baz ", "Foo \t", " Bar ", " Baz "},
      {"==Foo=1;a=b;c", "Foo", "a=b", "c"},
      // A name without a second value field still makes an entry.
      {"Foo", "Foo", "", std::nullopt},
      {"Foo=1", "Foo", "", std::nullopt},
      {"Foo=;;", "Foo", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto fields = velmir::split_entry_line(c.line);
    // Ends the test here, since reading the fields of an empty optional is undefined.
    ASSERT_TRUE(fields) << c.line;
    EXPECT_EQ(fields->name, c.name) << c.line;
    EXPECT_EQ(fields->text, c.text) << c.line;
    EXPECT_EQ(fields->fix, c.fix) << c.line;
  }
}

// A line of "=" alone holds no field at all; blanks before a "=" leave nothing once leading blanks
// are dropped.
TEST(EntryLine, LinesWithoutANameAreSkipped) {
  for (std::string_view line : {"   ", " \t ", "  =1;a;b", "====", "\t=x"}) {
    EXPECT_FALSE(velmir::split_entry_line(line)) << line;
  }
}

TEST(RuleLoader, SectionsLoadInFixedOrderWhereverTheyStand) {
  const std::string reversed =
      "[WARNINGS]\nW=1;w\n[INTERNATIONAL]\nI=1;i\n[CUSTOM]\nC=1;c\n[CONSTANTS]\nK=1;k\n"
      "[STRUCTURES]\nS=1;s\n[MESSAGES]\nM=1;m\n[APIS]\nA1=1;a\nA2=1;a\n";
  velmir::rule_table table;
  ASSERT_EQ(velmir::load_rules_from_text(reversed, table), load_status::loaded);
  // The sections stand back to front in the text; within one section, entries keep the order of
  // the text, A1 before A2.
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A1", "A2", "M", "S", "K", "C", "I", "W"}));
  EXPECT_STREQ(table.front().section, "[APIS]");
  EXPECT_STREQ(table.back().section, "[WARNINGS]");
}

TEST(RuleLoader, BodiesEndAtAnyBracketLineAndOnlyTheFirstHeaderCounts) {
  const std::string text =
      "Top=1;never\n"
      "[apis]\nA=1;a\n\n[OTHER]\nO=1;never\n[APIS]\nAgain=1;never\n"
      "[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\nDup=1;one\nDup=1;two\n"
      "[INTERNATIONAL]\n[WARNINGS]\nLast=1;l";  // last line without a line end
  velmir::rule_table table;
  ASSERT_EQ(velmir::load_rules_from_text(text, table), load_status::loaded);
  // Top stands before any header, O under an unknown one and Again under a second [APIS], so none
  // of them loads. Both Dup entries stay: names need not be unique.
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "Dup", "Dup", "Last"}));
  EXPECT_EQ(table.back().text, "l");
}

TEST(RuleLoader, AHeaderOnALastLineWithoutLineEndCounts) {
  const std::string text = "[APIS]\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]";
  velmir::rule_table table;
  EXPECT_EQ(velmir::load_rules_from_text(text, table), load_status::loaded);
  EXPECT_TRUE(table.empty());
}

TEST(RuleLoader, AMissingSectionFailsAfterLoadingTheOnesBeforeIt) {
  const std::string text = "[APIS]\nA=1;a\n[MESSAGES]\nM=1;m\n[CONSTANTS]\nK=1;k\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n";
  velmir::rule_table table;
  EXPECT_EQ(velmir::load_rules_from_text(text, table), load_status::section_missing);
  // [STRUCTURES] is the missing one. K is in the text, but its section comes later in the fixed
  // order, so it is not loaded.
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "M"}));
}

TEST(RuleLoader, AByteZeroEndsTheTextOfALine) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes behind each byte 0; a plain literal would be cut at the first.
  const std::string text = rule_file_with_apis("Foo=1;Bar\0hidden;more\n[junk\0\nX=1;x\n"s);
  velmir::rule_table table;
  ASSERT_EQ(velmir::load_rules_from_text(text, table), load_status::loaded);
  // "[junk" ends the body, so X is not loaded.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].text, "Bar");
  EXPECT_EQ(table[0].fix, std::nullopt);
}

// One entry too many changes the status, but the 5000 already stored stay in the table.
TEST(RuleLoader, TheTableTakesExactly5000Entries) {
  struct Case {
    std::size_t entries;
    load_status status;
    std::size_t stored;
  } cases[] = {
      {4999, load_status::loaded, 4999},
      {5000, load_status::loaded, 5000},
      {5001, load_status::table_full, 5000},
  };
  for (const auto& c : cases) {
    velmir::rule_table table;
    EXPECT_EQ(velmir::load_rules_from_text(rule_file_with_apis(entry_lines(c.entries)), table), c.status)
        << c.entries;
    EXPECT_EQ(table.size(), c.stored) << c.entries;
  }
}

class RuleFile : public ::testing::Test {
 protected:
  velmir::test::scratch_dir dir;
};

TEST_F(RuleFile, CarriageReturnsAreDroppedAndByte26EndsTheFile) {
  std::string crlf;
  for (char c : rule_file_with_apis("Fo\ro=1;Bar;Baz\n")) {
    // Gives every line a CR LF end, besides the byte 13 already inside the name; one left in would
    // show in the name or at the end of the fix.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  velmir::rule_table table;
  ASSERT_EQ(velmir::load_rule_file(dir.write("crlf.ini", crlf).c_str(), table), load_status::loaded);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].name, "Foo");
  EXPECT_EQ(table[0].fix, "Baz");

  velmir::rule_table cut;
  // Byte 26 comes just before the last header, so [WARNINGS] is never seen and counts as missing.
  std::string behind_eof = "[APIS]\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n\x1a[WARNINGS]\n";
  EXPECT_EQ(velmir::load_rule_file(dir.write("eof.ini", behind_eof).c_str(), cut), load_status::section_missing);
}

TEST_F(RuleFile, MissingFilesAndDirectoriesDoNotOpen) {
  velmir::rule_table table;
  EXPECT_EQ(velmir::load_rule_file((dir / "absent.ini").c_str(), table), load_status::cannot_open);
  // On POSIX a directory can be opened for reading and fails only when read, yet the status must
  // be the same as for an absent file.
  EXPECT_EQ(velmir::load_rule_file(dir.path().c_str(), table), load_status::cannot_open);
}

}  // namespace
}  // namespace velmir::test
