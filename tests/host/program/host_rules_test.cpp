// The rules a run of the built host takes: found upward from the current
// folder, the default pack beside the host in the build folder, several
// joined in order with --rules, and the errors that stop a run before any
// file is checked.
#include "program/host_program_fixture.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

// Runs the host on one small source file, src/a.c, under different choices of rules and compares
// what it prints and, mostly, its exit status. The constructor writes that file before each test;
// its two calls start at columns 1 and 13, which the expected findings repeat. Status 1 goes with
// findings, 2 with a run stopped by its rules, and 0 with the plain listing of packs.
class HostRules : public HostProgram {
 protected:
  HostRules() { write_file(in_tree("src/a.c"), "gets(line); strcpy(a, b);\n"); }
  // Whether a rule file lies above the scratch folder, which would be found first.
  bool rule_file_above() const {
    // Looks only at the parents of the scratch folder: for /tmp/x it tries /tmp and then /, and
    // ends there because the root has no relative path.
    for (std::filesystem::path folder = work.path(); folder.has_relative_path(); folder = folder.parent_path())
      for (const char* name : {"VELMIR.INI", ".velmir.ini"})
        if (std::filesystem::exists(folder.parent_path() / name)) return true;
    return false;
  }
};

TEST_F(HostRules, AFolderFirstWithoutARuleFileUpwardIsCheckedWithTheDefaultPack) {
  if (rule_file_above()) GTEST_SKIP() << "a rule file lies above the scratch folder";
  const program_result result = host({"--color=never", "src"});
  EXPECT_EQ(result.out,
            "src/a.c:1:1: warning: gets(,reads a line without any bound on the buffer. Fix: use fgets() with sizeof "
            "the buffer\n"
            "src/a.c:1:13: warning: strcpy(,copies without a bound on the target. Fix: use snprintf() or memcpy() with "
            "the target's size\n");
  EXPECT_EQ(result.err, "velmir-host: no VELMIR.INI or .velmir.ini in " + tree() +
                            " or above it: checking against the rule pack c-unsafe (--list-rules shows the others)\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(HostRules, TheNearestRuleFileUpwardIsTakenAndNamedWhenItFailsToLoad) {
  // Lies one folder above the one the host runs in, so it is found only by going upward. It has no
  // rule for gets(, so a finding at column 1 would show that the default pack was used as well.
  write_file(work / ".velmir.ini", rule_file_with_apis("strcpy(=1;T;F\n"));
  const program_result found = host({"--color=never", "src", "src/a.c"});
  // src/a.c is named twice and checked once.
  EXPECT_EQ(found.out, "src/a.c:1:13: warning: strcpy(,T. Fix: F\n");
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.exit_status, 1);

  // Nearer than the file above, which still loads: the run must fail here and not fall back to it.
  write_file(in_tree("VELMIR.INI"), "[APIS]\n");
  const program_result broken = host({"src"});
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err, "velmir-host: Error Loading VELMIR.INI. Tried " + in_tree("VELMIR.INI") +
                            ".\nvelmir-host: the rule file has no section [MESSAGES] (all seven must be there)\n");
  EXPECT_EQ(broken.exit_status, 2);
}

TEST_F(HostRules, RulesAreJoinedInTheOrderGiven) {
  write_file(in_tree("first.ini"), rule_file_with_apis("strcpy(=1;first\n"));
  write_file(in_tree("second.ini"), rule_file_with_apis("gets(=1;second\nstrcpy(=1;second\n"));
  // second.ini is given twice under two spellings, yet its findings are expected once, at its
  // first place, ahead of those of first.ini.
  const program_result result =
      host({"--color=never", "-r", "second.ini", "--rules", "first.ini", "-r", "./second.ini", "src"});
  EXPECT_EQ(result.out,
            "src/a.c:1:1: warning: gets(,second. Fix: Unknown\n"
            "src/a.c:1:13: warning: strcpy(,second. Fix: Unknown\n"
            "src/a.c:1:13: warning: strcpy(,first. Fix: Unknown\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(HostRules, PastFiveThousandJoinedEntriesNothingIsChecked) {
  std::string entries;
  // Each file stays below 5000 alone, and 2 * 2501 gives the 5002 of the message, so names that
  // occur in both files count twice.
  for (int i = 0; i < 2501; ++i) entries += "n" + std::to_string(i) + "=1;t\n";
  write_file(in_tree("half.ini"), rule_file_with_apis(entries));
  write_file(in_tree("other.ini"), rule_file_with_apis(entries));
  // missing.c does not exist; the exact error text below shows that the host stops before it looks
  // for it.
  const program_result result = host({"-r", "half.ini", "-r", "other.ini", "src", "missing.c"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "velmir-host: the rules given hold 5002 entries together, more than the 5000 of one rule table; give "
            "fewer of them\n");
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(HostRules, AnUnknownPackNamesTheInstalledOnes) {
  const program_result result = host({"-r", "c-unsafe", "-r", "no-such-pack", "src"});
  EXPECT_EQ(result.err,
            "velmir-host: no rule pack named no-such-pack; the installed packs are c-unsafe, cxx-removed, locale, "
            "posix-removed, thread-unsafe (see --list-rules)\n");
  EXPECT_EQ(result.exit_status, 2);
  const program_result listed = host({"--list-rules"});
  EXPECT_EQ(listed.exit_status, 0);
  // The leading line break demands that locale starts a line of its own.
  EXPECT_NE(listed.out.find("\nlocale "), std::string::npos) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 5) << listed.out;
}

}  // namespace
}  // namespace velmir::test
