// Only new hits: baselines, inline suppressions, the exit status and the
// summary line, through the whole road of the built host.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "program/host_program_fixture.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

// Rules whose names hold a blank, a bracket and a comma.
const std::string gate_rules = rule_file_with_apis("NAME=1;TEXT;FIX\nstrcpy(=1;copies;FIX\ngoto =1;jumps;FIX\n");

// Fixture for the tests that run the built host in a scratch tree. The parameterised fixtures
// below derive from it, so they start with the same rule file too.
class HostGate : public HostProgram {
 protected:
  // Writes the rule file before each test body runs, so a test has only to add its sources and can
  // name rules.ini on the command line.
  HostGate() { write_file(in_tree("rules.ini"), gate_rules); }
  std::string read(const std::string& name) const { return read_file(in_tree(name)); }
};

// Lines that give one hit each: three copies of one line, and two others.
const std::string legacy_source =
    "NAME(a);\n"
    "int x;\n"
    "  strcpy(d, s);\n"
    "NAME(a);\n"
    "goto end;\n"
    "NAME(a);\n";

// A baseline entry stands for a line's text, not for its place. The three copies of NAME(a); share
// one entry with count 3 and the position of the first, 1:1. Entries of one file are in byte order
// of the rule name, so NAME comes before goto and strcpy(.
TEST_F(HostGate, ABaselineHoldsBackItsHitsWhenTheCodeMovesBy100Lines) {
  write_file(in_tree("src/a.c"), legacy_source);
  const program_result written = host({"--write-baseline", "base.txt", "rules.ini", "src"});
  EXPECT_EQ(written.exit_status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(read("base.txt"),
            "velmir baseline 1\n"
            "src/a.c\tNAME\tbd7360b5d016f6e9\t3\t1:1\n"
            "src/a.c\tgoto \tc94ee8ecb1441e28\t1\t5:1\n"
            "src/a.c\tstrcpy(\ted21bdd09341540f\t1\t3:3\n");

  // Moved down and re-indented: the same lines.
  std::string moved = std::string(100, '\n');
  // Each newline gains a tab and a blank behind it, so all lines but the first get a new
  // indentation on top of the 100 lines they moved by. A match by line number, column or leading
  // blanks would fail here.
  for (const char byte : legacy_source) moved += byte == '\n' ? std::string("\n\t ") : std::string(1, byte);
  write_file(in_tree("src/a.c"), moved);
  const program_result checked = host({"--baseline", "base.txt", "--summary", "rules.ini", "src"});
  EXPECT_EQ(checked.out, "");
  // The 5 are the sum of the counts in the baseline, 3 + 1 + 1, not its 3 entries.
  EXPECT_EQ(checked.err, "velmir-host: 1 file checked, 0 hits reported, 5 held back by the baseline, 0 by --diff, "
                         "0 by suppressions\n");
  EXPECT_EQ(checked.exit_status, 0);
}

// The count in an entry is a budget. With two copies accepted, the first two in the file use it up
// and the third is reported at 3:1.
TEST_F(HostGate, AFurtherCopyOfAnAcceptedLineIsNew) {
  write_file(in_tree("a.c"), "NAME(a);\nNAME(a);\n");
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "a.c"}).exit_status, 0);
  write_file(in_tree("a.c"), "NAME(a);\nNAME(a);\nNAME(a);\n");
  const program_result result = host({"--baseline", "base.txt", "rules.ini", "a.c"});
  EXPECT_EQ(result.out, "a.c:3:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
  write_file(in_tree("a.c"), "NAME(a);\n");
  // One copy is left of the two accepted. The entry still holds that copy back, but counts as one
  // that no longer matches because its count is not used up.
  EXPECT_EQ(host({"--baseline", "base.txt", "rules.ini", "a.c"}).err,
            "velmir-host: 1 baseline entry no longer matches\n");
}

// The new source has two of the three accepted NAME(a); lines, the strcpy line, no goto and a
// NAME(b); that was never accepted. The stale entries are therefore two: NAME, matched only in
// part, and goto, not matched at all.
TEST_F(HostGate, EntriesThatMatchNothingAreCountedAndAWriteWithTheBaselineOnlyDropsThem) {
  write_file(in_tree("a.c"), legacy_source);
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "a.c"}).exit_status, 0);
  const std::string old_baseline = read("base.txt");
  // One copy of NAME(a) and the goto gone, a new hit come.
  write_file(in_tree("a.c"), "NAME(a);\n  strcpy(d, s);\nNAME(a);\nNAME(b);\n");
  const program_result counted = host({"--baseline", "base.txt", "rules.ini", "a.c"});
  EXPECT_EQ(counted.out, "a.c:4:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(counted.err, "velmir-host: 2 baseline entries no longer match\n");
  EXPECT_EQ(counted.exit_status, 1);
  // Reading a baseline only counts what is stale; without --write-baseline the file stays as it
  // was.
  EXPECT_EQ(read("base.txt"), old_baseline);

  // With the same file read and written, the rewrite can only shrink the baseline. NAME(b); is
  // still reported and still gives status 1, so a new hit is not accepted by the way.
  const program_result dropped = host({"--baseline", "base.txt", "--write-baseline", "base.txt", "rules.ini", "a.c"});
  EXPECT_EQ(dropped.out, "a.c:4:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(dropped.err, "velmir-host: 2 baseline entries no longer match, dropped\n");
  EXPECT_EQ(dropped.exit_status, 1);
  // The NAME count falls from 3 to 2 and the goto entry is gone. The strcpy entry keeps its old
  // position 3:3 although the line is now at 2:3, so kept entries carry over the position they
  // had.
  EXPECT_EQ(read("base.txt"),
            "velmir baseline 1\n"
            "a.c\tNAME\tbd7360b5d016f6e9\t2\t1:1\n"
            "a.c\tstrcpy(\ted21bdd09341540f\t1\t3:3\n");
  EXPECT_EQ(host({"--baseline", "base.txt", "rules.ini", "a.c"}).err, "") << "nothing stale is left";
}

// One rewrite of a baseline by a run that checks only part of the tree the baseline was made from.
struct partial_run_case {
  const char* name;
  std::string removed;                 // a file removed before the run, or none
  std::string cleaned;                 // a file whose hit is taken out before the run, or none
  std::vector<std::string> arguments;  // after --baseline base.txt --write-baseline base.txt rules.ini
  std::vector<std::string> kept;       // the files whose entries the rewrite keeps
  // The whole of standard error; empty when no entry is dropped.
  std::string err;
};

// GoogleTest finds this by the type of its argument and prints the case's name on a failure
// instead of the bytes of the struct. The other case tables have one each for the same reason.
void PrintTo(const partial_run_case& c, std::ostream* out) { *out << c.name; }

// An entry is dropped only when the run covered its place and found it stale. With src checked, a
// removed src/sub/b.c loses its entry, while a removed other/c.c keeps it, since the run did not
// look there. For a shard the files of the other shards count as not looked at, so the result is
// the same whichever files fall in 2/3.
const partial_run_case partial_run_cases[] = {
    {"ASubfolder", "", "", {"src/sub"}, {"other/c.c", "src/a.c", "src/sub/b.c"}, ""},
    {"ANamedFile", "", "", {"src/a.c"}, {"other/c.c", "src/a.c", "src/sub/b.c"}, ""},
    {"AShard", "", "", {"--shard", "2/3", "."}, {"other/c.c", "src/a.c", "src/sub/b.c"}, ""},
    {"AFileRemovedFromTheSubfolder", "src/sub/b.c", "", {"src"}, {"other/c.c", "src/a.c"},
     "velmir-host: 1 baseline entry no longer matches, dropped\n"},
    {"AFileRemovedElsewhere", "other/c.c", "", {"src"}, {"other/c.c", "src/a.c", "src/sub/b.c"}, ""},
    {"AFileWhoseHitIsGone", "", "src/a.c", {"src"}, {"other/c.c", "src/sub/b.c"},
     "velmir-host: 1 baseline entry no longer matches, dropped\n"},
};

class HostPartialRun : public HostGate, public ::testing::WithParamInterface<partial_run_case> {};

TEST_P(HostPartialRun, KeepsTheEntriesOfTheFilesItDidNotCheck) {
  for (const char* file : {"src/a.c", "src/sub/b.c", "other/c.c"}) write_file(in_tree(file), "NAME(a);\n");
  // The walk of the whole tree accepts one hit in each of the three files. The rule file lies in
  // the same tree, yet no entry for it is expected in any case.
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "."}).exit_status, 0);
  // The tree is changed only now, after the baseline was written, so that its entry for the
  // removed or cleaned file becomes stale. An empty name means no change of that kind.
  if (!GetParam().removed.empty()) std::filesystem::remove(in_tree(GetParam().removed));
  if (!GetParam().cleaned.empty()) write_file(in_tree(GetParam().cleaned), "int a;\n");
  std::vector<std::string> arguments{"--baseline", "base.txt", "--write-baseline", "base.txt", "rules.ini"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const program_result result = host(arguments);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, GetParam().err);
  // Dropping stale entries is not a failure: the status stays 0 as long as no new hit turns up.
  EXPECT_EQ(result.exit_status, 0);
  std::string kept = "velmir baseline 1\n";
  // The hash is the same for each file because the line is the same; the path has a column of its
  // own. The kept list must be in the order of the entries, since the file is compared as a whole.
  for (const std::string& file : GetParam().kept) kept += file + "\tNAME\tbd7360b5d016f6e9\t1\t1:1\n";
  EXPECT_EQ(read("base.txt"), kept);
}

// GoogleTest takes the returned name as the end of the test's name, so the names in a table must
// be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, HostPartialRun, ::testing::ValuesIn(partial_run_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The source has five hits, so the empty standard output shows that the run stopped before it
// reported any. Status 2 tells such an error from status 1, which means new hits.
TEST_F(HostGate, ABaselineThatCannotBeReadStopsTheRunBeforeAnythingIsChecked) {
  write_file(in_tree("a.c"), legacy_source);
  write_file(in_tree("bad.txt"), "velmir baseline 1\na.c\tNAME\tbd7360b5d016f6e9\tmany\t1:1\n");
  const program_result corrupt = host({"--baseline", "bad.txt", "rules.ini", "a.c"});
  EXPECT_EQ(corrupt.out, "");
  EXPECT_EQ(corrupt.err, "velmir-host: bad.txt:2: the count must be a number of 1 or more, not \"many\"\n");
  EXPECT_EQ(corrupt.exit_status, 2);

  // A missing baseline does not count as an empty one, even when the same name is given to be
  // written: the run stops and creates no file.
  const program_result missing = host({"--baseline", "none.txt", "--write-baseline", "none.txt", "rules.ini", "a.c"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "velmir-host: cannot read the baseline none.txt: No such file or directory\n");
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_FALSE(std::filesystem::exists(in_tree("none.txt")));
}

// A new baseline is first made as a temporary file in the folder of the old one. A folder that
// takes no new entries therefore stops the write, even though the old file itself is open to all.
// The host must run as an unprivileged user here, because permission bits do not hold root back.
TEST_F(HostGate, ABaselineThatCannotBeWrittenLeavesTheOldOneAndGivesStatus2) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  write_file(in_tree("a.c"), legacy_source);
  // The file itself may be written: only a write in place would get through.
  write_file(in_tree("locked/base.txt"), "velmir baseline 1\n");
  ::chmod(in_tree("locked/base.txt").c_str(), 0666);
  ::chmod(in_tree("locked").c_str(), 0555);
  ::chmod(tree().c_str(), 0755);
  const program_result result = host_as_nobody({}, {"--write-baseline", "locked/base.txt", "rules.ini", "a.c"});
  EXPECT_EQ(result.out, "");
  // A search from the end that may only match at position 0 is a test for a prefix: the message
  // must come first, and more text may follow it.
  EXPECT_EQ(result.err.rfind("velmir-host: cannot write the baseline locked/base.txt: cannot make a temporary file "
                             "in locked: Permission denied\n",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(read("locked/base.txt"), "velmir baseline 1\n");
  // The old file must be the only entry, so a failed write leaves no temporary file behind.
  EXPECT_EQ(entries_of(in_tree("locked")), std::vector<std::string>{"base.txt"});
}

TEST_F(HostGate, OnlyARegularFileIsReadAsABaseline) {
  write_file(in_tree("a.c"), legacy_source);
  // To open a pipe for reading waits for a writer, and this one never gets any. A host that opened
  // it in the plain way would block this test instead of failing it.
  ASSERT_EQ(::mkfifo(in_tree("pipe").c_str(), 0600), 0);
  // A pipe without a writer must not hang the run, nor /dev/zero fill memory.
  for (const std::string& named : {std::string("pipe"), std::string("/dev/zero")}) {
    const program_result result = host({"--baseline", named, "rules.ini", "a.c"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmir-host: cannot read the baseline " + named + ": not a regular file\n");
    EXPECT_EQ(result.exit_status, 2);
  }
}

// Two kinds of target that a plain rename over the given name would destroy: a pipe, which is
// refused, and a symbolic link, which is followed to the file behind it.
TEST_F(HostGate, AWrittenBaselineReplacesOnlyARegularFileAndWritesThroughALink) {
  write_file(in_tree("a.c"), "NAME(a);\n");
  ASSERT_EQ(::mkfifo(in_tree("pipe").c_str(), 0600), 0);
  const program_result refused = host({"--write-baseline", "pipe", "rules.ini", "a.c"});
  EXPECT_EQ(refused.err, "velmir-host: cannot write the baseline pipe: not a regular file\n");
  EXPECT_EQ(refused.exit_status, 2);
  struct stat status;
  // Looks at the name itself after the refused run: it must still be the pipe, not a regular file
  // put in its place.
  ASSERT_EQ(::lstat(in_tree("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // The file behind the link must already begin with the baseline header, or the host would refuse
  // to replace it, as the HostBaselineTarget cases show.
  write_file(in_tree("kept/base.txt"), "velmir baseline 1\n");
  // The link's target is relative to the folder of the link, here the tree, and not to the folder
  // the test runs in.
  std::filesystem::create_symlink("kept/base.txt", in_tree("link.txt"));
  const program_result written = host({"--write-baseline", "link.txt", "rules.ini", "a.c"});
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(written.exit_status, 0);
  // The link survives and the new text is in kept/base.txt. The listing of that folder then shows
  // that no temporary file stayed beside it.
  EXPECT_TRUE(std::filesystem::is_symlink(in_tree("link.txt")));
  EXPECT_EQ(read("kept/base.txt"), "velmir baseline 1\na.c\tNAME\tbd7360b5d016f6e9\t1\t1:1\n");
  EXPECT_EQ(entries_of(in_tree("kept")), std::vector<std::string>{"base.txt"});
}

// One existing file that --write-baseline must not overwrite, with the reason the host gives.
struct refused_target_case {
  const char* name;
  std::string target;  // of --write-baseline
  // The end of the error line, after the target's name and a colon.
  std::string why;
};

void PrintTo(const refused_target_case& c, std::ostream* out) { *out << c.name; }

// This must stay above the table that copies it: objects like these are initialised from top to
// bottom within a file, and a later definition would still be unconstructed when the table reads
// it.
const std::string not_a_baseline = "it is not a velmir baseline (its first line is not \"velmir baseline 1\"), so it "
                                   "is left as it is";

// The rule file has a reason of its own and is recognised through a link as well, so the check
// does not go by the name given. An empty file has no header line and is refused like any other
// text.
const refused_target_case refused_target_cases[] = {
    {"TheRuleFile", "rules.ini", "it is the rule file"},
    {"TheRuleFileThroughALink", "link.ini", "it is the rule file"},
    {"AFileBeingChecked", "a.c", not_a_baseline},
    {"AnyOtherFile", "notes.txt", not_a_baseline},
    {"AnEmptyFile", "empty.txt", not_a_baseline},
};

class HostBaselineTarget : public HostGate, public ::testing::WithParamInterface<refused_target_case> {};

TEST_P(HostBaselineTarget, ThatIsNoBaselineIsRefusedBeforeAnythingIsChecked) {
  write_file(in_tree("a.c"), legacy_source);
  write_file(in_tree("notes.txt"), "keep me\n");
  write_file(in_tree("empty.txt"), "");
  std::filesystem::create_symlink("rules.ini", in_tree("link.ini"));
  // The listing is taken once all files and the link are in place, so that the comparison at the
  // end finds any file the refused run added or removed.
  const std::vector<std::string> files = entries_of(tree());
  const program_result result = host({"--write-baseline", GetParam().target, "rules.ini", "a.c"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "velmir-host: cannot write the baseline " + GetParam().target + ": " + GetParam().why + "\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(read("rules.ini"), gate_rules);
  EXPECT_EQ(read("a.c"), legacy_source);
  EXPECT_EQ(read("notes.txt"), "keep me\n");
  EXPECT_EQ(read("empty.txt"), "");
  EXPECT_EQ(entries_of(tree()), files);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostBaselineTarget, ::testing::ValuesIn(refused_target_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// missing.c is never created, which makes the run end with errors. The hits of a.c alone must not
// become a baseline, so base.txt must not appear at all.
TEST_F(HostGate, ARunWithErrorsWritesNoBaseline) {
  write_file(in_tree("a.c"), legacy_source);
  const program_result result = host({"--write-baseline", "base.txt", "rules.ini", "a.c", "missing.c"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find("velmir-host: the baseline base.txt was not written: the run had errors\n"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(in_tree("base.txt")));
}

// The second run walks the folder that holds base.txt itself. If that were checked, its NAME entry
// would be a new hit, with output and status 1.
TEST_F(HostGate, TheBaselinesAreNotCheckedWhenTheirFolderIsWalked) {
  // A baseline holds the rule names, so a walk that checked it would hit.
  write_file(in_tree("a.c"), "NAME(a);\n");
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "."}).exit_status, 0);
  const program_result result = host({"--baseline", "base.txt", "--write-baseline", "new.txt", "rules.ini", "."});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  // Nothing is stale and nothing is new, so the rewritten baseline equals the one it was read from
  // byte for byte.
  EXPECT_EQ(read("new.txt"), read("base.txt"));
}

// One text that may or may not be recognised as a baseline by its first line alone; here no option
// names the file as one.
struct own_file_case {
  const char* name;
  std::string text;  // of x.txt, which holds a hit below its first line
  bool checked;
};

void PrintTo(const own_file_case& c, std::ostream* out) { *out << c.name; }

// The first line must be the header and nothing else. A byte order mark before it and a carriage
// return after it are allowed, but a leading blank is not, and a test for the prefix alone would
// wrongly take "velmir baseline 12" for the header.
const own_file_case own_file_cases[] = {
    {"ABaseline", "velmir baseline 1\nNAME(a);\n", false},
    {"ABaselineEditedOnWindows", "\xEF\xBB\xBFvelmir baseline 1\r\nNAME(a);\r\n", false},
    {"TheHeaderBehindOtherText", " velmir baseline 1\nNAME(a);\n", true},
    {"TheHeaderWithMore", "velmir baseline 12\nNAME(a);\n", true},
};

class HostOwnFiles : public HostGate, public ::testing::WithParamInterface<own_file_case> {};

// Tries each text four ways: with the check in the host's own process and by a spawned scanner,
// and reached by a walk of src as well as by its own name. A baseline is left out even when it is
// named outright.
TEST_P(HostOwnFiles, AVelmirBaselineIsNeverChecked) {
  write_file(in_tree("src/x.txt"), GetParam().text);
  for (const std::vector<std::string>& road : {std::vector<std::string>{}, {"--scanner", SCANNER_PROGRAM}}) {
    for (const std::string path : {"src", "src/x.txt"}) {
      SCOPED_TRACE((road.empty() ? "in process, " : "spawned, ") + path);
      std::vector<std::string> arguments = road;
      arguments.insert(arguments.end(), {"rules.ini", path});
      const program_result result = host(arguments);
      EXPECT_EQ(result.out, GetParam().checked ? "src/x.txt:2:1: warning: NAME,TEXT. Fix: FIX\n" : "");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exit_status, GetParam().checked ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostOwnFiles, ::testing::ValuesIn(own_file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One source with allow markers, and the hits that must remain.
struct suppression_case {
  const char* name;
  std::string source;
  std::string out;  // the hits of a.c left
};

void PrintTo(const suppression_case& c, std::ostream* out) { *out << c.name; }

const suppression_case suppression_cases[] = {
    {"EveryRuleOnItsLine", "NAME(a); strcpy(d, s); // velmir: allow\nNAME(b);\n",
     "a.c:2:1: warning: NAME,TEXT. Fix: FIX\n"},
    {"OnlyTheNamedRules", "NAME(a); strcpy(d, s); goto x; // velmir: allow \"strcpy(\" \"goto \"\n",
     "a.c:1:1: warning: NAME,TEXT. Fix: FIX\n"},
    {"TheNextLine", "// velmir: allow-next-line\nNAME(a); strcpy(d, s);\nNAME(b);\n",
     "a.c:3:1: warning: NAME,TEXT. Fix: FIX\n"},
    {"TheNextLineNamed", "/* velmir: allow-next-line \"NAME\" */\nNAME(a); strcpy(d, s);\n",
     "a.c:2:10: warning: strcpy(,copies. Fix: FIX\n"},
    {"ItsOwnNamesAreNoHits", "// velmir: allow-next-line \"NAME\" \"x strcpy(\" NAME\nint x;\n",
     "a.c:1:47: warning: NAME,TEXT. Fix: FIX\n"},
    {"NotTheLineAfterTheNext", "// velmir: allow-next-line\n\nNAME(a);\n", "a.c:3:1: warning: NAME,TEXT. Fix: FIX\n"},
    {"HitsInTheMarkerItself", "// velmir: allow \"NAME\" NAME strcpy(\n",
     "a.c:1:30: warning: strcpy(,copies. Fix: FIX\n"},
    {"AnUnclosedNameHoldsNothing", "NAME(a); // velmir: allow \"NAME\n",
     "a.c:1:1: warning: NAME,TEXT. Fix: FIX\na.c:1:28: warning: NAME,TEXT. Fix: FIX\n"},
    {"AfterCarriageReturns", "NAME(a); /* velmir:\r allow */\r\n", ""},
};

class HostSuppressions : public HostGate, public ::testing::WithParamInterface<suppression_case> {};

TEST_P(HostSuppressions, HoldBackTheHitsTheyName) {
  write_file(in_tree("a.c"), GetParam().source);
  const program_result result = host({"rules.ini", "a.c"});
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, "");
  // Hits held back by a marker do not count for the status: it is 1 only if some hit is left.
  EXPECT_EQ(result.exit_status, GetParam().out.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSuppressions, ::testing::ValuesIn(suppression_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostGate, UnusedAllowsAreWarnedOfOnlyWhenAskedAndLeaveTheExitStatus) {
  write_file(in_tree("a.c"),
             "NAME(a); // velmir: allow\n"
             "int x; // velmir: allow\n"
             "// velmir: allow-next-line \"strcpy(\"\n"
             "NAME(b);\n"
             "// velmir: allow \"oops\n");
  // The marker is on the last line, so there is no next line with a hit for it to hold back.
  write_file(in_tree("b.c"), "int y; // velmir: allow-next-line\n");
  const std::vector<std::string> arguments{"rules.ini", "a.c", "b.c"};
  // The marker's own name is no hit, and holds nothing back.
  const std::string hit = "a.c:4:1: warning: NAME,TEXT. Fix: FIX\n";
  const program_result quiet = host(arguments);
  EXPECT_EQ(quiet.out, hit);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exit_status, 1);

  std::vector<std::string> asked = arguments;
  asked.insert(asked.begin(), "--report-unused-allows");
  const program_result reported = host(asked);
  EXPECT_EQ(reported.out, hit);
  // The columns point at the word velmir and not at the start of the comment: in "int x; //
  // velmir: allow" that is column 11.
  EXPECT_EQ(reported.err,
            "a.c:2:11: warning: unused velmir: allow\n"
            "a.c:3:4: warning: unused velmir: allow-next-line\n"
            "a.c:5:4: warning: malformed velmir: allow\n"
            "b.c:1:11: warning: unused velmir: allow-next-line\n");
  // The status is 1 because of the hit at 4:1, as in the quiet run; the warnings do not change it.
  EXPECT_EQ(reported.exit_status, 1);
}

// The three hits end in three different places: NAME(a); is in the baseline, NAME(b); has a marker
// and NAME(c); is reported. b.c has no hit but still counts as a checked file.
TEST_F(HostGate, TheSummaryCountsWhatBecameOfEveryHit) {
  write_file(in_tree("a.c"), "NAME(a);\n");
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "a.c"}).exit_status, 0);
  write_file(in_tree("a.c"), "NAME(a);\nNAME(b); // velmir: allow\nNAME(c);\n");
  write_file(in_tree("b.c"), "int clean;\n");
  const program_result result = host({"--summary", "--baseline", "base.txt", "rules.ini", "a.c", "b.c"});
  EXPECT_EQ(result.out, "a.c:3:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(result.err, "velmir-host: 2 files checked, 1 hit reported, 1 held back by the baseline, 0 by --diff, "
                        "1 by suppressions\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(host({"--baseline", "base.txt", "rules.ini", "a.c", "b.c"}).err, "")
      << "no summary off a terminal unless asked for";
}

struct summary_case {
  const char* name;
  std::vector<std::string> arguments;  // after --summary
  // Without the program's name in front and the newline behind, which the test adds.
  std::string summary;                 // the last line of standard error
};

void PrintTo(const summary_case& c, std::ostream* out) { *out << c.name; }

// Each case runs on the same three hits, one of them held back by a marker, which is never written
// to a baseline: hence 2 written and 1 by suppressions. A file that is missing still counts as
// checked. When an accepted baseline is rewritten, NAME(c); is reported instead of written, and
// the summary has the wording of a plain run.
const summary_case summary_cases[] = {
    {"WithoutABaseline", {"rules.ini", "a.c"},
     "1 file checked, 2 hits reported, 0 held back by the baseline, 0 by --diff, 1 by suppressions"},
    {"ABaselineWrittenFromTheHits", {"--write-baseline", "new.txt", "rules.ini", "a.c"},
     "1 file checked, 0 hits reported, 2 written to the baseline, 0 held back by --diff, 1 by suppressions"},
    {"ABaselineNotWritten", {"--write-baseline", "new.txt", "rules.ini", "a.c", "missing.c"},
     "2 files checked, 0 hits reported, 2 meant for the baseline (not written), 0 held back by --diff, "
     "1 by suppressions"},
    {"AnAcceptedBaselineRewritten", {"--baseline", "base.txt", "--write-baseline", "base.txt", "rules.ini", "a.c"},
     "1 file checked, 1 hit reported, 1 held back by the baseline, 0 by --diff, 1 by suppressions"},
};

class HostSummary : public HostGate, public ::testing::WithParamInterface<summary_case> {};

TEST_P(HostSummary, SaysWhatBecameOfTheHits) {
  write_file(in_tree("a.c"), "NAME(a);\n");
  // Accepts NAME(a); alone, before the other two lines are added. Only the last case of the table
  // reads this baseline.
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "a.c"}).exit_status, 0);
  write_file(in_tree("a.c"), "NAME(a);\nNAME(b); // velmir: allow\nNAME(c);\n");
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.begin(), "--summary");
  const program_result result = host(arguments);
  const std::string last_line = "velmir-host: " + GetParam().summary + "\n";
  // Only the end is compared, because the run with missing.c prints its error before the summary.
  EXPECT_TRUE(result.err.ends_with(last_line)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSummary, ::testing::ValuesIn(summary_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives the same arguments to the check in process and to a spawned scanner; output, errors and
// status must agree. The source is changed so that baseline, marker, unused marker and new hit all
// occur in one run.
TEST_F(HostGate, BothRoadsGateAlike) {
  write_file(in_tree("a.c"), legacy_source + "NAME(c); // velmir: allow\n");
  ASSERT_EQ(host({"--write-baseline", "base.txt", "rules.ini", "a.c"}).exit_status, 0);
  write_file(in_tree("a.c"), "NAME(new);\n" + legacy_source + "NAME(c); // velmir: allow\n// velmir: allow\n");
  const std::vector<std::string> arguments{"--summary", "--report-unused-allows", "--baseline", "base.txt",
                                           "rules.ini", "a.c"};
  const program_result in_process = host(arguments);
  std::vector<std::string> spawned_arguments = arguments;
  spawned_arguments.insert(spawned_arguments.begin(), {"--scanner", SCANNER_PROGRAM});
  const program_result spawned = host(spawned_arguments);
  EXPECT_EQ(in_process.out, "a.c:1:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(in_process.err,
            "a.c:9:4: warning: unused velmir: allow\n"
            "velmir-host: 1 file checked, 1 hit reported, 5 held back by the baseline, 0 by --diff, 1 by suppressions\n");
  EXPECT_EQ(in_process.exit_status, 1);
  EXPECT_EQ(spawned.out, in_process.out);
  EXPECT_EQ(spawned.err, in_process.err);
  EXPECT_EQ(spawned.exit_status, in_process.exit_status);
}

// The filter ends a hit's text at its first "~"; the host knows the whole
// message from the report line it served, and goes by it but in the gnu form.
TEST_F(HostGate, ARuleWithASeparatorIsCarriedWholeButInTheGnuForm) {
  write_file(in_tree("tilde.ini"), rule_file_with_apis("gets(=1;home is ~/x;use ~ carefully\n~auto_ptr(=1;old;new\n"));
  write_file(in_tree("a.c"), "gets(x);\n x ~auto_ptr(y);\n");
  for (const std::vector<std::string>& road : {std::vector<std::string>{}, {"--scanner", SCANNER_PROGRAM}}) {
    SCOPED_TRACE(road.empty() ? "in process" : "spawned");
    // Puts the options of the road first, then those of the call, and the rule file and source
    // last, so each call below differs only in its options.
    const auto run = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), road.begin(), road.end());
      arguments.insert(arguments.end(), {"tilde.ini", "a.c"});
      return host(arguments);
    };
    // In this form the first message stops after "home is ", and the second rule loses the "~" its
    // name begins with. The column is still that of the "~", 4.
    EXPECT_EQ(run({}).out, "a.c:1:1: warning: gets(,home is \na.c:2:4: warning: auto_ptr(,old. Fix: new\n");
    EXPECT_EQ(run({"--format", "json"}).out,
              "{\"type\":\"hit\",\"file\":\"a.c\",\"line\":1,\"column\":1,\"text\":\"gets(,home is ~/x. Fix: use ~ "
              "carefully\"}\n"
              "{\"type\":\"hit\",\"file\":\"a.c\",\"line\":2,\"column\":4,\"text\":\"~auto_ptr(,old. Fix: new\"}\n");
    const nlohmann::json sarif = nlohmann::json::parse(run({"--format", "sarif"}).out);
    const nlohmann::json& rules = sarif["runs"][0]["tool"]["driver"]["rules"];
    // An assertion that stops the test, since the checks below index both rules.
    ASSERT_EQ(rules.size(), 2u) << rules.dump();
    EXPECT_EQ(rules[0]["id"], "gets(");
    EXPECT_EQ(rules[0]["fullDescription"]["text"], "home is ~/x");
    EXPECT_EQ(rules[0]["help"]["text"], "use ~ carefully");
    EXPECT_EQ(rules[1]["id"], "~auto_ptr(");
    // The end column is the one after the match: it starts at 4 and "~auto_ptr(" is 10 characters
    // long, which gives 14.
    EXPECT_EQ(sarif["runs"][0]["results"][1]["locations"][0]["physicalLocation"]["region"]["endColumn"], 14);

    // Takes away the baseline of the road before, so that the entries read below were written by
    // this one. On the first pass there is no such file, and the call then does nothing.
    std::filesystem::remove(in_tree("base.txt"));
    ASSERT_EQ(run({"--write-baseline", "base.txt"}).exit_status, 0);
    EXPECT_EQ(read("base.txt"),
              "velmir baseline 1\n"
              "a.c\tgets(\tedd871d2ded2ffbc\t1\t1:1\n"
              "a.c\t~auto_ptr(\te69f76fc5dbea902\t1\t2:4\n");
  }
  // Both lines break the same rule, but only the first marker spells its name with the "~". The
  // second names "auto_ptr(", as the gnu form shows it, and holds nothing back.
  write_file(in_tree("a.c"), "x ~auto_ptr(y); // velmir: allow \"~auto_ptr(\"\ny ~auto_ptr(z); // velmir: allow \"auto_ptr(\"\n");
  EXPECT_EQ(host({"tilde.ini", "a.c"}).out, "a.c:2:3: warning: auto_ptr(,old. Fix: new\n")
      << "a marker names the rule whole";
}

TEST_F(HostGate, AFileTheScannerKnowsByAnAliasIsReadUnderItsOwnPath) {
  // A "~" cannot travel in a report line: the scanner is given an alias.
  write_file(in_tree("src/a~b.c"), "NAME(a); // velmir: allow\nNAME(b);\n");
  for (const std::vector<std::string>& road : {std::vector<std::string>{}, {"--scanner", SCANNER_PROGRAM}}) {
    std::vector<std::string> arguments = road;
    arguments.insert(arguments.end(), {"rules.ini", "src/a~b.c"});
    const program_result result = host(arguments);
    EXPECT_EQ(result.out, "src/a~b.c:2:1: warning: NAME,TEXT. Fix: FIX\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }
}

}  // namespace
}  // namespace velmir::test
