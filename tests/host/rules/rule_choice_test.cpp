// Which rules a run uses: the old form, a folder first with the nearest rule
// file upward or the default pack, --rules with packs and files joined in
// order, and the errors of each.
#include "host/rules/rule_choice.h"

#include <gtest/gtest.h>

#include "common/rule_discovery.h"
#include "host/rules/rule_packs.h"
#include "scanner/rules/rule_loader.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// A rule file with entries in [APIS] and [WARNINGS].
std::string rule_file(const std::string& apis, const std::string& warnings) {
  // The five sections between the two are left empty but must be present, because the loader
  // rejects a file that lacks any of the seven. Entries passed in have to end with a line feed, or
  // the next heading would join their last line.
  return "[APIS]\n" + apis + "[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n" +
         warnings;
}

// Names come back in table order, so callers can check the order of a join as well as its content.
std::vector<std::string> names_in(const std::string& path) {
  velmir::rule_table table;
  // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
  // returns one.
  EXPECT_EQ(velmir::load_rule_file(path.c_str(), table), velmir::load_status::loaded) << path;
  std::vector<std::string> names;
  for (const velmir::rule_entry& entry : table) names.push_back(entry.name);
  return names;
}

// Numbered names keep the entries distinct: entries(2, "a") gives a0 and a1.
std::string entries(int count, const std::string& prefix) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += prefix + std::to_string(i) + "=1;t;f\n";
  return lines;
}

class RuleChoice : public ::testing::Test {
 protected:
  // Each pack holds a single entry, which keeps the counts in the listing easy to follow. The
  // folder deep/er starts without a rule file at either level, so tests can place one at the
  // distance they need.
  RuleChoice() {
    packs = root / "packs";
    root.write("packs/c-unsafe.ini", rule_file("gets(=1;t;f\n", ""));
    root.write("packs/locale.ini", rule_file("setlocale(=1;t;f\n", ""));
    root.write("src/a.c", "gets(b);\n");
    std::filesystem::create_directories(root / "deep/er");
  }
  // Takes the --rules choices, then the first plain argument, then the remaining ones. In the old
  // form that first argument is the rule file, yet a folder may stand there too.
  host_options with(std::vector<std::string> choices, std::string rules, std::vector<std::string> paths) const {
    host_options options;
    options.rule_choices = std::move(choices);
    options.rules = std::move(rules);
    options.paths = std::move(paths);
    // Pack names are looked up in the scratch folder, so the result does not depend on packs
    // installed on the machine.
    options.rule_packs = packs;
    return options;
  }

  test::scratch_dir root;
  std::string packs;
};

TEST_F(RuleChoice, TheNearestRuleFileUpwardVelmirIniFirst) {
  root.write("VELMIR.INI", "");
  root.write("deep/.velmir.ini", "");
  // Distance counts before name: .velmir.ini one level up wins over VELMIR.INI two levels up.
  EXPECT_EQ(common::nearest_rule_file(root / "deep/er"), root / "deep/.velmir.ini");
  root.write("deep/VELMIR.INI", "");
  // Within one folder VELMIR.INI goes first.
  EXPECT_EQ(common::nearest_rule_file(root / "deep/er"), root / "deep/VELMIR.INI");
  EXPECT_EQ(common::nearest_rule_file(root / "src"), root / "VELMIR.INI");
  // A folder of that name is no rule file.
  std::filesystem::create_directories(root / "src/VELMIR.INI");
  // The search passes over the folder and goes on to the parent.
  EXPECT_EQ(common::nearest_rule_file(root / "src"), root / "VELMIR.INI");
}

TEST_F(RuleChoice, TheOldFormKeepsItsMeaning) {
  // Nothing here creates r.ini, and the choice succeeds all the same: a first argument that is not
  // a folder is taken as the rule file without being loaded.
  const auto choice = choose_rules(with({}, "r.ini", {"a.c", "src"}), root / "deep");
  ASSERT_TRUE(choice.ok()) << choice.error().message();
  EXPECT_EQ(choice.value().files, std::vector<std::string>{"r.ini"});
  EXPECT_EQ(choice.value().paths, (std::vector<std::string>{"a.c", "src"}));
  EXPECT_FALSE(choice.value().note);
  // With r.ini used up as the rule file, nothing is left to check.
  const auto alone = choose_rules(with({}, "r.ini", {}), root / "deep");
  ASSERT_FALSE(alone.ok());
  EXPECT_EQ(alone.error().message(), "missing PATH to check (try --help)");
}

TEST_F(RuleChoice, AFolderFirstIsCheckedWithTheRuleFileFoundUpward) {
  root.write("deep/.velmir.ini", "");
  // The search starts at the second argument of choose_rules, not at the folder to be checked: the
  // file found lies above deep/er but not above src.
  const auto choice = choose_rules(with({}, root / "src", {"b.c"}), root / "deep/er");
  ASSERT_TRUE(choice.ok()) << choice.error().message();
  EXPECT_EQ(choice.value().files, std::vector<std::string>{root / "deep/.velmir.ini"});
  // The folder moves from the rules position to the front of the paths, ahead of b.c.
  EXPECT_EQ(choice.value().paths, (std::vector<std::string>{root / "src", "b.c"}));
  EXPECT_FALSE(choice.value().note);
}

TEST_F(RuleChoice, AFolderFirstWithoutARuleFileUpwardGetsTheDefaultPackAndANote) {
  // The search climbs past the scratch folder toward the root of the file system, where a rule
  // file of the machine's own would be found before the default pack is considered.
  if (common::nearest_rule_file(root / "deep")) GTEST_SKIP() << "a rule file lies above the scratch folder";
  const auto choice = choose_rules(with({}, root / "src", {}), root / "deep");
  ASSERT_TRUE(choice.ok()) << choice.error().message();
  EXPECT_EQ(choice.value().files, std::vector<std::string>{root / "packs/c-unsafe.ini"});
  EXPECT_EQ(choice.value().paths, std::vector<std::string>{root / "src"});
  ASSERT_TRUE(choice.value().note);
  EXPECT_NE(choice.value().note->find("checking against the rule pack c-unsafe"), std::string::npos);
  // The note also names the folder where the search began.
  EXPECT_NE(choice.value().note->find(root / "deep"), std::string::npos);
}

// Five choices come down to three files: the pack name locale and the path of its file are one,
// and so are mine.ini and ./mine.ini. The first mention decides the place and the spelling.
TEST_F(RuleChoice, RulesAreTakenInOrderEachFileOnce) {
  const std::string mine = root.write("mine.ini", "");
  const auto choice = choose_rules(
      with({"locale", mine, "c-unsafe", root / "./mine.ini", root / "packs/locale.ini"}, "", {"src"}), root / "deep");
  ASSERT_TRUE(choice.ok()) << choice.error().message();
  EXPECT_EQ(choice.value().files, (std::vector<std::string>{root / "packs/locale.ini", mine, root / "packs/c-unsafe.ini"}));
  EXPECT_EQ(choice.value().paths, std::vector<std::string>{"src"});
}

TEST_F(RuleChoice, PackErrorsNameWhatIsThereOrWhatWasExpected) {
  // One bad name fails the whole choice, even though c-unsafe before it is found.
  const auto unknown = choose_rules(with({"c-unsafe", "nosuch"}, "", {"src"}), root / "deep");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(),
            "no rule pack named nosuch; the installed packs are c-unsafe, locale (see --list-rules)");
  // A missing c-unsafe is reported as an incomplete installation with the expected path, unlike
  // nosuch, which gets the list of packs.
  std::filesystem::remove(root / "packs/c-unsafe.ini");
  const auto broken = choose_rules(with({"c-unsafe"}, "", {"src"}), root / "deep");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message(), "the rule pack c-unsafe is missing: expected " + root / "packs/c-unsafe.ini" +
                                          " (is velmir installed whole?)");
  host_options unplaced = with({"locale"}, "", {"src"});
  // With no pack folder known there is nothing to list or to expect, so the message points to the
  // other way of giving rules.
  unplaced.rule_packs.clear();
  const auto nowhere = choose_rules(unplaced, root / "deep");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().message().find("give a rule file's path"), std::string::npos);
}

// Letters, digits, "-" and "_" make a word. A dot, slash, blank or colon turns the argument into a
// path, so c-unsafe.ini is a file even though c-unsafe is a pack; an empty string is no name
// either.
TEST(RulePacks, APackNameIsAWordAndAnythingElseAPath) {
  for (const char* name : {"c-unsafe", "posix_2024", "X1"}) EXPECT_TRUE(is_pack_name(name)) << name;
  for (const char* path : {"", "c-unsafe.ini", "./c-unsafe", "rules/x", "a b", "C:x"})
    EXPECT_FALSE(is_pack_name(path)) << path;
}

TEST_F(RuleChoice, TheListingGivesNameCountAndPurpose) {
  // Text ahead of the first section describes the pack. The entries are counted over all sections:
  // two in [APIS] and one in [WARNINGS] make 3.
  root.write("packs/locale.ini", "locale: calls that depend on the locale.\nmore\n" +
                                     rule_file("setlocale(=1;t;f\nstrcoll(=1;t\n", "x=1;t\n"));
  const auto lines = pack_listing(packs);
  ASSERT_TRUE(lines.ok()) << lines.error().message();
  // The purpose is the first line of the file with a leading "locale: " taken off. The c-unsafe
  // file has no such text, so its first line, [APIS], shows up instead.
  EXPECT_EQ(lines.value(), (std::vector<std::string>{"c-unsafe     1 entries  [APIS]",
                                                     "locale       3 entries  calls that depend on the locale."}));
  // A single pack that does not load fails the listing as a whole.
  root.write("packs/bad.ini", "[APIS]\n");
  EXPECT_FALSE(pack_listing(packs).ok());
}

TEST_F(RuleChoice, JoinedSectionBySectionInTheOrderGiven) {
  const std::string first = root.write("1.ini", rule_file("a1=1;t\na2=1;t;f\n", "w1=1;t;f\n"));
  // Names that a plain copy of lines could break: one that begins with "["
  // once its blanks are dropped, one with blanks behind it, and entries
  // without a fix or without a text.
  const std::string second = root.write("2.ini", rule_file(" [b1=1;t;f\nb2 \t=1;;t2\nb3=1\n", "w2=1;t;f\n"));
  const scanner_rules joined = one_rule_file({first, second}, root / "joined.ini");
  ASSERT_TRUE(joined.errors.empty()) << joined.errors.front().message();
  EXPECT_EQ(joined.file, root / "joined.ini");
  velmir::rule_table expected, table;
  // Loading adds to the table, so after both files it holds the seven entries that the join must
  // reproduce.
  for (const std::string& file : {first, second}) velmir::load_rule_file(file.c_str(), expected);
  ASSERT_EQ(velmir::load_rule_file(joined.file.c_str(), table), velmir::load_status::loaded);
  // w1 of the first file comes after the second file's [APIS] entries. The blank before "[b1" is
  // lost in loading, while those behind b2 belong to the name and must survive the join.
  EXPECT_EQ(names_in(joined.file), (std::vector<std::string>{"a1", "a2", "[b1", "b2 \t", "b3", "w1", "w2"}));
  ASSERT_EQ(table.size(), expected.size());
  for (const velmir::rule_entry& entry : expected) {
    // Entries are searched for, not compared by position: expected runs file by file, the joined
    // table section by section.
    const auto same = std::find_if(table.begin(), table.end(), [&](const velmir::rule_entry& e) {
      return e.name == entry.name && e.text == entry.text && e.fix == entry.fix &&
             std::string_view(e.section) == entry.section;
    });
    EXPECT_NE(same, table.end()) << entry.name;
  }
  // One file is handed on as it is.
  EXPECT_EQ(one_rule_file({first}, root / "unused.ini").file, first);
  // Nothing is written when there is nothing to join, so the caller gets the original path back.
  EXPECT_FALSE(std::filesystem::exists(root / "unused.ini"));
}

TEST_F(RuleChoice, AJoinPast5000EntriesIsOneErrorWithTheCount) {
  // 4000 and 1000 entries hit the limit of 5000 exactly and are accepted; 1001 in place of 1000 is
  // one too many.
  const std::string big = root.write("big.ini", rule_file_with_apis(entries(4000, "a")));
  const std::string rest = root.write("rest.ini", rule_file_with_apis(entries(1000, "b")));
  EXPECT_TRUE(one_rule_file({big, rest}, root / "j1.ini").errors.empty());
  EXPECT_EQ(names_in(root / "j1.ini").size(), 5000u);
  const std::string more = root.write("more.ini", rule_file_with_apis(entries(1001, "b")));
  const scanner_rules over = one_rule_file({big, more}, root / "j2.ini");
  ASSERT_EQ(over.errors.size(), 1u);
  EXPECT_EQ(over.errors.front().message(),
            "the rules given hold 5001 entries together, more than the 5000 of one rule table; give fewer of them");
  // The count is settled before anything is written, so a refused join leaves no partial file.
  EXPECT_FALSE(std::filesystem::exists(root / "j2.ini"));
}

TEST_F(RuleChoice, AFileThatDoesNotLoadGivesTheScannersWords) {
  const std::string good = root.write("good.ini", rule_file_with_apis(""));
  // Six sections are missing, but only the first of them is named. The other error gives the path
  // of the file that failed, not that of the join.
  const std::string bad = root.write("bad.ini", "[APIS]\n");
  const scanner_rules joined = one_rule_file({good, bad}, root / "j.ini");
  ASSERT_EQ(joined.errors.size(), 2u);
  EXPECT_EQ(joined.errors.front().message(), "Error Loading VELMIR.INI. Tried " + bad + ".");
  EXPECT_EQ(joined.errors.back().message(), "the rule file has no section [MESSAGES] (all seven must be there)");
}

}  // namespace
}  // namespace velmir::test
