// The host in git work trees made afresh in a scratch folder: the walk of
// what git lists, --no-ignore, --diff and --shard. Git runs with a fixed
// configuration of its own, so the machine's does not count.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "program/host_program_fixture.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

const std::string hit = "NAME\n";

std::string hit_at(const std::string& path, int line = 1) {
  return path + ":" + std::to_string(line) + ":1: warning: NAME,TEXT. Fix: FIX\n";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class HostGit : public HostProgram {
 protected:
  HostGit() {
    write_file(in_tree("rules.ini"), rule_file_with_apis("NAME=1;TEXT;FIX\n"));
    std::filesystem::create_directories(work / "no-git");
  }

  // Git's own environment: no system or user configuration, a fixed author.
  std::vector<std::string> git_environment() const {
    return {"GIT_CONFIG_NOSYSTEM=1",     "HOME=" + work.path(),       "XDG_CONFIG_HOME=" + work.path(),
            "GIT_AUTHOR_NAME=Tester",    "GIT_AUTHOR_EMAIL=t@example", "GIT_COMMITTER_NAME=Tester",
            "GIT_COMMITTER_EMAIL=t@example"};
  }

  void git(std::vector<std::string> arguments, const std::string& folder = "") {
    arguments.insert(arguments.begin(), {"/usr/bin/env", "git"});
    const program_result result =
        run_program(arguments, {.folder = folder.empty() ? tree() : folder, .env = git_environment()});
    ASSERT_EQ(result.exit_status, 0) << arguments[2] << ": " << result.err;
  }

  // The tree as a repository with its first commit of everything in it.
  void commit_all(const std::string& message = "base") {
    git({"add", "-A"});
    git({"commit", "-q", "-m", message});
  }

  // Runs the host in folder (default: the tree) with git's environment and
  // the settings of more.
  program_result host_in(const std::vector<std::string>& arguments, const std::string& folder = "",
                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv{HOST_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    run_options options = in_the_tree();
    if (!folder.empty()) options.folder = folder;
    const std::vector<std::string> environment = git_environment();
    options.env.insert(options.env.end(), environment.begin(), environment.end());
    options.env.insert(options.env.end(), more.begin(), more.end());
    program_result result = run_program(argv, options);
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the host left its private directory behind";
    return result;
  }

  std::string rules() const { return in_tree("rules.ini"); }
};

struct same_file_case {
  const char* name;
  std::vector<std::string> paths;
  std::vector<std::string> shown;  // the paths of the hits, in order
};

void PrintTo(const same_file_case& c, std::ostream* out) { *out << c.name; }

// a.c and sub/b.c hold a hit each, and so does the binary sub/bin.c;
// sub/hard.c is a hard link to sub/b.c and link.c a symbolic link to a.c.
const same_file_case same_file_cases[] = {
    {"NamedTwoWays", {"a.c", "./a.c"}, {"a.c"}},
    {"NamedInsideAWalkedFolder", {".", "a.c", "./a.c"}, {"./a.c", "./sub/b.c"}},
    {"NamedBeforeTheWalkThatReachesIt", {"a.c", "."}, {"a.c", "./sub/b.c"}},
    {"ThroughALink", {"link.c", "a.c"}, {"link.c"}},
    {"AHardLinkInTheWalk", {"sub"}, {"sub/b.c"}},
    {"AFolderNamedTwice", {"sub", "./sub/"}, {"sub/b.c"}},
    {"ABinaryFileThatTheWalkLeavesOutAndANameChecks", {".", "sub/bin.c"}, {"./a.c", "./sub/b.c", "sub/bin.c"}},
};

class HostSameFile : public HostGit, public ::testing::WithParamInterface<same_file_case> {};

TEST_P(HostSameFile, IsCheckedOnceWhereTheOrderFirstReachesIt) {
  write_file(in_tree("a.c"), hit);
  write_file(in_tree("sub/b.c"), hit);
  write_file(in_tree("sub/bin.c"), hit + std::string(1, '\0'));
  ASSERT_EQ(::link(in_tree("sub/b.c").c_str(), in_tree("sub/hard.c").c_str()), 0);
  std::filesystem::create_symlink("a.c", in_tree("link.c"));
  std::string shown;
  for (const std::string& path : GetParam().shown) shown += hit_at(path);
  std::vector<std::string> arguments{rules()};
  arguments.insert(arguments.end(), GetParam().paths.begin(), GetParam().paths.end());
  for (const bool in_git : {false, true}) {
    SCOPED_TRACE(in_git ? "in a work tree" : "outside one");
    if (in_git) {
      git({"init", "-q"});
      commit_all();
    }
    const program_result result = host_in(arguments);
    EXPECT_EQ(result.out, shown);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }
  // Counted once in a baseline too.
  arguments.insert(arguments.begin(), {"--write-baseline", "base.txt"});
  ASSERT_EQ(host_in(arguments).exit_status, 0);
  const std::vector<std::string> entries = lines_of(read_file(in_tree("base.txt")));
  EXPECT_EQ(entries.size(), GetParam().shown.size() + 1);
  for (std::size_t at = 1; at < entries.size(); ++at)
    EXPECT_NE(entries[at].find("\t1\t1:1"), std::string::npos) << entries[at];
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSameFile, ::testing::ValuesIn(same_file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A work tree with what a legacy code base holds: ignored build output and
// vendored code, untracked sources, a submodule, files git tracks that the
// walk leaves out, and a name that needs care.
class HostGitWalk : public HostGit {
 protected:
  HostGitWalk() {
    git({"init", "-q", "."});
    const std::string odd = "odd name\n\303\251.c";
    for (const std::string& name : {std::string("src/a.c"), std::string("build/gen.c"),
                                    std::string("vendor/lib/v.c"), std::string("src/.hidden.c"),
                                    std::string(".config/x.c"), std::string("deleted.c"), odd})
      write_file(in_tree(name), hit);
    write_file(in_tree("src/binary.c"), hit + std::string(1, '\0'));
    write_file(in_tree(".gitignore"), "build/\nvendor/\n");
    EXPECT_EQ(::symlink("a.c", in_tree("src/link.c").c_str()), 0);
    git({"add", "-A"});
    // A submodule: one entry in git's listing, a folder in the tree.
    git({"update-index", "--add", "--cacheinfo", "160000,0123456789abcdef0123456789abcdef01234567,sub"});
    write_file(in_tree("sub/in.c"), hit);
    git({"commit", "-q", "-m", "base"});
    std::filesystem::remove(in_tree("deleted.c"));
    write_file(in_tree("src/Untracked.c"), hit);
    write_file(in_tree("src/ignored.o"), hit);
    write_file(in_tree("src/.gitignore"), "*.o\n");
  }
};

struct walk_case {
  const char* name;
  std::vector<std::string> arguments;  // after the rule file
  std::string folder;                  // under the scratch folder; empty: the tree
  std::vector<std::string> more_environment;
  std::vector<std::string> shown;  // the files with a hit, in order
};

void PrintTo(const walk_case& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> plain_walk = {"./build/gen.c", "./odd name\n\303\251.c",
                                             "./src/Untracked.c", "./src/a.c", "./src/ignored.o", "./sub/in.c",
                                             "./vendor/lib/v.c"};

const walk_case walk_cases[] = {
    {"AWorkTreeGivesWhatGitListsWithTheWalksSkips",
     {"."},
     "",
     {},
     {"./odd name\n\303\251.c", "./src/Untracked.c", "./src/a.c"}},
    {"AFolderInsideAWorkTreeGivesItsPartShownAsGiven", {"src/"}, "", {}, {"src/Untracked.c", "src/a.c"}},
    {"AFolderGivenFromBelowTheTopShowsItsOwnPath", {"../src"}, "tree/sub", {}, {"../src/Untracked.c", "../src/a.c"}},
    {"NoIgnoreWalksTheFolderWhole", {"--no-ignore", "."}, "", {}, plain_walk},
    {"WithoutGitOnThePathTheFolderIsWalkedWhole", {"."}, "", {"PATH=EMPTY"}, plain_walk},
    {"AnIgnoredFileNamedIsChecked", {"build/gen.c", "src"}, "", {}, {"build/gen.c", "src/Untracked.c", "src/a.c"}},
    {"AnIgnoredFolderNamedIsWalkedWhole", {"vendor", "src"}, "", {}, {"vendor/lib/v.c", "src/Untracked.c", "src/a.c"}},
    // Git takes the current folder for the top of the work tree when GIT_DIR
    // alone is set, as by the user or a hook: git finds the folder's repository itself.
    {"TheUsersGitDirAndIndexDoNotMoveTheListing",
     {"src/", "."},
     "",
     {"GIT_DIR=TREE/.git", "GIT_INDEX_FILE=TREE/.git/index"},
     {"src/Untracked.c", "src/a.c", "./odd name\n\303\251.c"}},
    {"ARelativeGitDirDoesNotMakeTheFolderLookUntracked",
     {"src/"},
     "",
     {"GIT_DIR=.git"},
     {"src/Untracked.c", "src/a.c"}},
};

class HostGitWalkRun : public HostGitWalk, public ::testing::WithParamInterface<walk_case> {};

TEST_P(HostGitWalkRun, ShowsTheFilesItShould) {
  const walk_case& test = GetParam();
  std::vector<std::string> arguments{rules()};
  arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
  std::vector<std::string> environment = test.more_environment;
  for (std::string& setting : environment) {
    if (setting == "PATH=EMPTY") setting = "PATH=" + work.path() + "/no-git";
    for (std::size_t at = 0; (at = setting.find("TREE", at)) != std::string::npos; at += tree().size())
      setting.replace(at, 4, tree());
  }
  const program_result result =
      host_in(arguments, test.folder.empty() ? tree() : work / test.folder, environment);
  std::string expected;
  for (const std::string& file : test.shown) expected += hit_at(file);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostGitWalkRun, ::testing::ValuesIn(walk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a ".git" on the way up, no git child is spawned at all: each
// costs milliseconds, most of a small run.
TEST_F(HostGit, AFolderOutsideAnyWorkTreeIsWalkedAsEverWithoutGit) {
  write_file(work / "no-git/b.c", hit);
  write_file(work / "no-git/a/.hidden.c", hit);
  write_file(work / "bin/git", "#!/bin/sh\necho \"$@\" >>" + work.path() + "/git-calls\nexec /usr/bin/git \"$@\"\n");
  ::chmod((work / "bin/git").c_str(), 0755);
  const program_result result = host_in({rules(), "."}, work / "no-git", {"PATH=" + work.path() + "/bin:/usr/bin:/bin"});
  EXPECT_EQ(result.out, hit_at("./b.c"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(std::filesystem::exists(work / "git-calls")) << read_file(work / "git-calls");
}

// Git still lists a tracked file under a folder since replaced by a link;
// the walk follows no links, out of the tree least of all.
TEST_F(HostGitWalk, ATrackedFileUnderAFolderNowALinkIsNotChecked) {
  write_file(in_tree("moved/deeper/m.c"), "clean\n");
  commit_all("moved");
  std::filesystem::remove_all(in_tree("moved"));
  write_file(work / "outside/deeper/m.c", hit);
  ASSERT_EQ(::symlink((work / "outside").c_str(), in_tree("moved").c_str()), 0);
  const program_result result = host_in({rules(), "."});
  EXPECT_EQ(result.out, hit_at("./odd name\n\303\251.c") + hit_at("./src/Untracked.c") + hit_at("./src/a.c"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
}

// Git lists the tracked files there, but has no work tree to list the others of.
TEST_F(HostGit, ABareRepositoryAndARepositorysOwnFolderAreWalkedAsEver) {
  git({"init", "-q", "--template=", "--bare", work / "bare.git"});
  git({"init", "-q", "--template=", "."});
  for (const std::string& folder : {std::string(work / "bare.git"), in_tree(".git")}) {
    write_file(folder + "/notes.c", hit);
    const program_result result = host_in({rules(), "."}, folder);
    EXPECT_EQ(result.out, hit_at("./notes.c")) << folder;
    EXPECT_EQ(result.err, "") << folder;
    EXPECT_EQ(result.exit_status, 1) << folder;
  }
}

TEST_F(HostGitWalk, ABrokenRepositoryIsAWalkErrorNotAWalkOfEverything) {
  write_file(in_tree(".git/index"), "not an index");
  write_file(work / "no-git/b.c", hit);
  const program_result result = host_in({"--format", "sarif", rules(), ".", "../no-git"});
  EXPECT_NE(result.err.find("velmir-host: git ls-files in .: git ended with status 128: fatal: "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  const nlohmann::json log = nlohmann::json::parse(result.out);
  ASSERT_EQ(log["runs"][0]["results"].size(), 1u) << "only the other folder's file";
  EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], false);
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(HostGitWalk, AGitThatDiesOfASignalIsAWalkError) {
  write_file(work / "bin/git", "#!/bin/sh\nkill -9 $$\n");
  ::chmod((work / "bin/git").c_str(), 0755);
  const program_result result = host_in({rules(), "."}, "", {"PATH=" + work.path() + "/bin:/usr/bin:/bin"});
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("velmir-host: git ls-files in .: git was ended by signal 9"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.exit_status, 2);
}

// A base commit, then a change of every kind since.
class HostGitDiff : public HostGit {
 protected:
  HostGitDiff() {
    git({"init", "-q", "."});
    write_file(in_tree("src/a.c"), "NAME\nclean\nNAME\n");
    write_file(in_tree("old.c"), renamed_base);
    write_file(in_tree(odd), "NAME\nclean\n");
    write_file(in_tree("gone.c"), hit);
    write_file(in_tree("same.c"), hit);
    commit_all();
    write_file(in_tree("src/a.c"), "NAME\nNAME changed\nNAME\n");
    git({"mv", "old.c", "renamed.c"});
    write_file(in_tree("renamed.c"), renamed_base + "NAME added\n");
    write_file(in_tree(odd), "NAME\nclean\nNAME\n");
    std::filesystem::remove(in_tree("gone.c"));
    write_file(in_tree("src/untracked.c"), "NAME\nNAME\n");
  }
  const std::string odd = "sp ace\303\251.c";
  // Enough alike after its change for git to see the rename.
  const std::string renamed_base = "NAME\nline 2\nline 3\nline 4\nline 5\nline 6\nNAME\n";
};

TEST_F(HostGitDiff, OnlyHitsOnLinesAddedOrChangedSinceTheRevisionAreReported) {
  const program_result result = host_in({"--diff", "HEAD", rules(), "."});
  EXPECT_EQ(result.out, hit_at("./renamed.c", 8) + hit_at("./" + odd, 3) + hit_at("./src/a.c", 2) +
                            hit_at("./src/untracked.c", 1) + hit_at("./src/untracked.c", 2));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
}

// The user's settings may give hunks context lines: those are not changed.
TEST_F(HostGitDiff, ContextLinesThatTheUsersSettingsAddAreNotChanged) {
  const program_result result = host_in({"--diff", "HEAD", rules(), "src/a.c"}, "", {"GIT_DIFF_OPTS=--unified=3"});
  EXPECT_EQ(result.out, hit_at("src/a.c", 2));
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(HostGitDiff, NamedFilesAndRunsFromBelowTheTopGoByTheirPathInTheWorkTree) {
  const program_result named = host_in({"--diff", "HEAD", rules(), "src/a.c", "same.c"});
  EXPECT_EQ(named.out, hit_at("src/a.c", 2));
  const program_result below = host_in({"--diff", "HEAD", rules(), ".", "../same.c"}, in_tree("src"));
  EXPECT_EQ(below.out, hit_at("./a.c", 2) + hit_at("./untracked.c", 1) + hit_at("./untracked.c", 2));
  EXPECT_EQ(below.exit_status, 1);
}

// Code scanning ties a result to the repository's path, wherever in the
// work tree the host ran.
TEST_F(HostGitDiff, SarifUrisAreRelativeToTheTopOfTheWorkTree) {
  const program_result result = host_in({"--format", "sarif", rules(), "a.c"}, in_tree("src"));
  const nlohmann::json run = nlohmann::json::parse(result.out)["runs"][0];
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"], "file://" + tree() + "/");
  EXPECT_EQ(run["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"],
            nlohmann::json::parse(R"({"uri":"src/a.c","uriBaseId":"%SRCROOT%"})"));
  EXPECT_EQ(result.exit_status, 1);
}

// A baseline made at the top holds the same hits for a run from below it,
// and with --diff a hit must be both new and outside the baseline.
TEST_F(HostGitDiff, BaselinePathsGoByTheWorkTreeAndCombineWithDiff) {
  const program_result written = host_in({"--write-baseline", "velmir.baseline", rules(), "src/a.c"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  const program_result below = host_in({"--baseline", "../velmir.baseline", rules(), "a.c"}, in_tree("src"));
  EXPECT_EQ(below.out, "");
  EXPECT_EQ(below.exit_status, 0) << below.err;
  write_file(in_tree("src/a.c"), "NAME\nNAME changed\nNAME\nNAME new\n");
  const program_result both = host_in({"--baseline", "velmir.baseline", "--diff", "HEAD", rules(), "src/a.c"});
  EXPECT_EQ(both.out, hit_at("src/a.c", 4));
  EXPECT_EQ(both.exit_status, 1);
}

TEST_F(HostGitDiff, HitsOnlyOnOldLinesGiveStatus0) {
  const program_result result = host_in({"--diff", "HEAD", rules(), "same.c"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(HostGitDiff, ARevisionGitDoesNotKnowIsAnErrorWithNothingChecked) {
  const program_result result = host_in({"--diff", "no-such-branch", rules(), "."});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "velmir-host: --diff no-such-branch: git diff in " + std::filesystem::canonical(tree()).string() +
                ": git ended with status 128: fatal: bad revision 'no-such-branch'\n");
  EXPECT_EQ(result.exit_status, 2);
}

// Files of those names would make git diff --no-index compare them.
// A checked tree may come with a .git whose configuration names commands
// (an unpacked archive): the one git would run to look at the work tree
// must not run, in a walk or in a diff.
TEST_F(HostGitDiff, TheRepositorysFileSystemMonitorCommandNeverRuns) {
  const std::string ran = work / "monitor-ran";
  git({"config", "core.fsmonitor", "touch '" + ran + "'; false"});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{rules(), "."}, std::vector<std::string>{"--diff", "HEAD", rules(), "."}}) {
    const program_result result = host_in(arguments);
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_FALSE(std::filesystem::exists(ran)) << "git ran the monitor for " << arguments.front();
  }
}

// Nor does any other command that the repository's configuration names
// for git diff to run on the work tree: filter drivers (its attributes may
// attach one to every file), textconv and external diff drivers.
TEST_F(HostGitDiff, NoCommandThatTheRepositorysConfigurationNamesRuns) {
  const std::string ran = work / "command-ran";
  const std::string command = "touch '" + ran + "'; cat";
  const std::string config = read_file(in_tree(".git/config"));
  struct named_command {
    const char* attributes;
    std::string settings;
  };
  const named_command commands[] = {
      {"* filter=evil\n", "[filter \"evil\"]\n\tclean = " + command + "\n\trequired = true\n"},
      {"* filter=evil\n", "[filter \"evil\"]\n\tprocess = " + command + "\n"},
      {"* filter=a.b\n", "[filter \"a.b\"]\n\tclean = " + command + "\n\tsmudge = " + command + "\n"},
      {"* diff=evil\n", "[diff \"evil\"]\n\ttextconv = " + command + "\n"},
      {"* diff=evil\n", "[diff \"evil\"]\n\tcommand = " + command + "\n"},
      {"", "[diff]\n\texternal = " + command + "\n"},
  };
  for (const named_command& named : commands) {
    write_file(in_tree(".git/info/attributes"), named.attributes);
    write_file(in_tree(".git/config"), config + named.settings);
    const program_result result = host_in({"--diff", "HEAD", rules(), "src/a.c"});
    EXPECT_EQ(result.out, hit_at("src/a.c", 2)) << named.settings << result.err;
    EXPECT_EQ(result.exit_status, 1) << named.settings;
    EXPECT_FALSE(std::filesystem::exists(ran)) << "git ran " << named.settings;
    std::filesystem::remove(ran);
  }
}

TEST_F(HostGitDiff, ARevisionThatLooksLikeAnOptionIsAnError) {
  write_file(in_tree("--no-index"), "same\n");
  write_file(in_tree("--"), "same\n");
  for (const std::string& revision : {std::string("--no-index"), "--output=" + in_tree("out")}) {
    const program_result result = host_in({"--diff", revision, rules(), "."});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmir-host: --diff " + revision + ": a revision does not begin with \"-\"\n");
    EXPECT_EQ(result.exit_status, 2);
  }
  EXPECT_FALSE(std::filesystem::exists(in_tree("out")));
}

// A pull request's check against its target: REV... is the merge base of
// REV and HEAD, as in git diff, so a line that the target changed since
// the branch left it is no change of the branch's.
TEST_F(HostGit, DiffAgainstRevDotsGoesByTheMergeBase) {
  git({"init", "-q", "-b", "main", "."});
  write_file(in_tree("a.c"), "NAME old\nclean\n");
  commit_all();
  git({"checkout", "-q", "-b", "topic"});
  git({"checkout", "-q", "main"});
  write_file(in_tree("a.c"), "NAME changed on main\nclean\n");
  commit_all("main goes on");
  git({"checkout", "-q", "topic"});
  write_file(in_tree("a.c"), "NAME old\nclean\nNAME new\n");
  const struct {
    std::string revision, out, err;
    int status;
  } cases[] = {
      {"main", hit_at("a.c", 1) + hit_at("a.c", 3), "", 1},
      {"main...", hit_at("a.c", 3), "", 1},
      {"...", "", "velmir-host: --diff ...: REV... needs a revision before the \"...\"\n", 2},
      {"-x...", "", "velmir-host: --diff -x...: a revision does not begin with \"-\"\n", 2},
  };
  for (const auto& tried : cases) {
    const program_result result = host_in({"--diff", tried.revision, rules(), "a.c"});
    EXPECT_EQ(result.out, tried.out) << tried.revision;
    EXPECT_EQ(result.err, tried.err) << tried.revision;
    EXPECT_EQ(result.exit_status, tried.status) << tried.revision;
  }
}

TEST_F(HostGit, DiffOutsideAWorkTreeIsAnError) {
  write_file(work / "no-git/a.c", hit);
  const program_result result = host_in({"--diff", "HEAD", rules(), "a.c"}, work / "no-git");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "velmir-host: --diff HEAD: the current folder is in no git work tree\n");
  EXPECT_EQ(result.exit_status, 2);
}

// Twenty files in folders, some named too: every shard's lines are a part
// of the unsharded output in its order, and together they are all of it.
TEST_F(HostGit, ShardsTogetherGiveExactlyTheUnshardedOutput) {
  git({"init", "-q", "."});
  for (int file = 0; file < 20; ++file) write_file(in_tree("d" + std::to_string(file % 3) + "/f" + std::to_string(file) + ".c"), hit);
  commit_all();
  const std::vector<std::string> arguments{rules(), "d2/f2.c", ".", "d0/f3.c"};
  const program_result whole = host_in(arguments);
  const std::vector<std::string> all = lines_of(whole.out);
  ASSERT_EQ(all.size(), 20u) << "the named files are checked once";
  for (int count = 1; count <= 4; ++count) {
    std::multiset<std::string> union_of_shards;
    for (int index = 1; index <= count; ++index) {
      std::vector<std::string> sharded{"--shard", std::to_string(index) + "/" + std::to_string(count)};
      sharded.insert(sharded.end(), arguments.begin(), arguments.end());
      const program_result part = host_in(sharded);
      const std::vector<std::string> lines = lines_of(part.out);
      // In the unsharded order: each line found after the one before it.
      auto next = all.begin();
      for (const std::string& line : lines) {
        next = std::find(next, all.end(), line);
        ASSERT_NE(next, all.end()) << "shard " << index << "/" << count << ": " << line << " out of order";
        ++next;
      }
      union_of_shards.insert(lines.begin(), lines.end());
      EXPECT_EQ(part.exit_status, lines.empty() ? 0 : 1);
    }
    EXPECT_EQ(union_of_shards, std::multiset<std::string>(all.begin(), all.end())) << count << " shards";
  }
}

// A file falls in the same shard however it is reached: the part goes by
// its path in the work tree, not by the path shown.
TEST_F(HostGit, AFileFallsInTheSameShardFromAnyFolder) {
  git({"init", "-q", "."});
  for (int file = 0; file < 16; ++file) write_file(in_tree("d/f" + std::to_string(file) + ".c"), hit);
  commit_all();
  const program_result from_top = host_in({"--shard", "1/2", rules(), "d"});
  const program_result from_below = host_in({"--shard", "1/2", rules(), "."}, in_tree("d"));
  std::string expected = from_below.out;
  for (std::size_t at = 0; (at = expected.find("./", at)) != std::string::npos;) expected.replace(at, 2, "d/");
  EXPECT_EQ(from_top.out, expected);
  EXPECT_NE(from_top.out, "");
}

}  // namespace
}  // namespace velmir::test
