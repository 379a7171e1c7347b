// The whole road: host -> scanner -> capture -> filter library -> host, with
// velmir's own scanner in the host's process and the filter library beside
// the host in the build folder; --scanner where a scanner program is the point.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "program/host_program_fixture.h"
#include "process_watch.h"
#include "print/sarif_check.h"
#include "support/deep_folders.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

// Eleven lines, then NAME at column 5 of line 12.
const std::string one_hit_source = std::string(11, '\n') + "    NAME(x);\n";

class HostRoad : public HostProgram {
 protected:
  HostRoad() { write_rules("rules.ini", "NAME=1;TEXT;FIX\n"); }

  void write_rules(const std::string& name, const std::string& apis) {
    write_file(in_tree(name), rule_file_with_apis(apis));
  }

  // Waits a while for condition to hold; returns whether it did.
  static bool soon(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Whether the first scanner is being started: its capture is in the
  // private directory.
  bool first_capture_made() const {
    for (const std::string& name : entries_of(tmp.path()))
      if (std::filesystem::exists(tmp / (name + "/captures/0"))) return true;
    return false;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Runs that differ only in their files and arguments, judged by what the
// user sees: standard output, standard error and the exit status.
struct road_case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // written into the tree first
  std::vector<std::string> arguments;
  std::string out, err;
  int exit_status;
};

void PrintTo(const road_case& c, std::ostream* out) { *out << c.name; }

const std::string long_missing = std::string(140, 'm') + ".c";

const road_case road_cases[] = {
    {"TheRoadOfOneHit",
     {{"src/a.c", one_hit_source}},
     {"rules.ini", "src/a.c"},
     "src/a.c:12:5: warning: NAME,TEXT. Fix: FIX\n",
     "",
     1},
    {"ACleanFileGivesNothingAndStatus0",
     {{"src/clean.c", "int main(void) { return 0; }\n"}},
     {"rules.ini", "src/clean.c"},
     "",
     "",
     0},
    {"AMissingSourceFileGivesTheScannersMessagesAndStatus2",
     {},
     {"rules.ini", "missing.c"},
     "",
     "velmir-host: missing.c: File not found!\n"
     "velmir-host: missing.c: Error processing the file!\n",
     2},
    {"AMissingSourceWithALongPathGivesTheScannersMessages",
     {},
     {"rules.ini", long_missing},
     "",
     "velmir-host: " + long_missing + ": File not found!\n"
     "velmir-host: " + long_missing + ": Error processing the file!\n",
     2},
    {"AFileNameWithSpacesWorks",
     {{"my src/a b.c", one_hit_source}},
     {"rules.ini", "my src/a b.c"},
     "my src/a b.c:12:5: warning: NAME,TEXT. Fix: FIX\n",
     "",
     1},
    {"TheRuleFileIsNotCheckedWhenItsFolderIsWalked",
     {{"a.c", one_hit_source}},
     {"rules.ini", "."},
     "./a.c:12:5: warning: NAME,TEXT. Fix: FIX\n",
     "",
     1},
    {"ColourWhenAskedForOffATerminal",
     {{"a.c", one_hit_source}},
     {"--color", "always", "rules.ini", "a.c"},
     "\033[1ma.c:12:5:\033[0m \033[1;35mwarning:\033[0m NAME,TEXT. Fix: FIX\n",
     "",
     1},
    {"NoColourWhenAskedForNone",
     {{"a.c", one_hit_source}},
     {"--color", "never", "rules.ini", "a.c"},
     "a.c:12:5: warning: NAME,TEXT. Fix: FIX\n",
     "",
     1},
    {"TheScannersEndAndStandardErrorReachTheUser",
     {{"a.c", "stderr the scanner speaks\nexit 3\n"}},
     {"--scanner", FAKE_SCANNER, "rules.ini", "a.c"},
     "a.c:1:1: warning: rules.ini\n",
     "the scanner speaks\n"
     "velmir-host: a.c: the scanner ended with status 3\n",
     2},
};

class HostRoadRun : public HostRoad, public ::testing::WithParamInterface<road_case> {};

TEST_P(HostRoadRun, ShowsWhatItShould) {
  for (const auto& [name, content] : GetParam().files) write_file(in_tree(name), content);
  const program_result result = host(GetParam().arguments);
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(result.exit_status, GetParam().exit_status);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRoadRun, ::testing::ValuesIn(road_cases),
                         [](const ::testing::TestParamInfo<road_case>& info) { return info.param.name; });

// Checked once before the walk, by the scanner, default or named: its own
// words once, however many files there are, and none of them scanned; then
// the host's line with the cause, which the scanner does not tell.
TEST_F(HostRoad, ARuleFileThatDoesNotLoadGivesTheScannersMessageOnceTheCauseAndStatus2) {
  for (const char* name : {"src/a.c", "src/b.c", "src/c/d.c"}) write_file(in_tree(name), one_hit_source);
  write_file(in_tree("no-warnings.ini"), "[APIS]\nNAME=1;TEXT;FIX\n[MESSAGES]\n");
  std::string too_many;
  for (int entry = 0; entry <= 5000; ++entry) too_many += "NAME" + std::to_string(entry) + "=1;TEXT;FIX\n";
  write_rules("too-many.ini", too_many);
  write_file(in_tree("blank.ini"), "[APIS]\n[MESSAGES] \n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n");
  write_file(in_tree("ended.ini"), "[APIS]\n[MESSAGES]\n[STRUCTURES]\n\x1a\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n");
  std::filesystem::create_directories(in_tree("folder.ini"));
  write_rules("closed.ini", "NAME=1;TEXT;FIX\n");
  ::chmod(in_tree("closed.ini").c_str(), 0);
  const auto tried = [](const std::string& rules) {
    return "velmir-host: Error Loading VELMIR.INI. Tried " + rules + ".\n";
  };
  struct rules_case {
    std::string rules, message;
    bool as_nobody = false;  // root reads any file
    bool with_rules_option = false;
  };
  const rules_case cases[] = {
      {"missing.ini", tried("missing.ini") + "velmir-host: cannot open the rule file missing.ini: No such file or directory\n"},
      // A folder first is a path to check: only --rules names a folder as the rule file.
      {"folder.ini", tried("folder.ini") + "velmir-host: the rule file folder.ini is a folder\n", false, true},
      {"closed.ini", tried("closed.ini") + "velmir-host: cannot open the rule file closed.ini: Permission denied\n", true},
      {"no-warnings.ini",
       tried("no-warnings.ini") + "velmir-host: the rule file has no section [STRUCTURES] (all seven must be there)\n"},
      {"blank.ini", tried("blank.ini") + "velmir-host: the header [MESSAGES] on line 2 has a blank behind it: a "
                                         "header line holds the header alone\n"},
      {"ended.ini", tried("ended.ini") +
                        "velmir-host: the rule file's text ends at the byte 26 on line 4, before its header [CONSTANTS]\n"},
      {"too-many.ini", "velmir-host: Error.  Max Items for INI is 5000.\n" + tried("too-many.ini")},
  };
  for (const rules_case& bad : cases) {
    if (bad.as_nobody && !can_run_as_nobody()) {
      std::fprintf(stderr, "skipped %s: running as root, and %s is missing\n", bad.rules.c_str(), setpriv_program);
      continue;
    }
    // A run as nobody takes the scanner from where nobody reaches it.
    const std::string scanner_program = bad.as_nobody ? for_nobody.of(SCANNER_PROGRAM) : SCANNER_PROGRAM;
    for (const std::vector<std::string>& scanner : {std::vector<std::string>{}, {"--scanner", scanner_program}}) {
      std::vector<std::string> arguments = scanner;
      if (bad.with_rules_option) arguments.push_back("--rules");
      arguments.insert(arguments.end(), {bad.rules, "src", "missing.c"});
      const program_result result = bad.as_nobody ? host_as_nobody({}, arguments) : host(arguments);
      EXPECT_EQ(result.out, "") << bad.rules;
      EXPECT_EQ(result.err, bad.message) << bad.rules;
      EXPECT_EQ(result.exit_status, 2) << bad.rules;
    }
  }
}

// The scanner says "File not found!" whatever kept a source from opening:
// the host says first what it was, unless it was that.
TEST_F(HostRoad, ASourceThatDoesNotOpenIsNamedForWhatKeptItShut) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  write_file(in_tree("closed.c"), one_hit_source);
  ::chmod(in_tree("closed.c").c_str(), 0);
  std::filesystem::create_symlink("loop.c", in_tree("loop.c"));
  const auto scanner_lines = [](const std::string& name) {
    return "velmir-host: " + name + ": File not found!\nvelmir-host: " + name + ": Error processing the file!\n";
  };
  const std::pair<std::string, std::string> cases[] = {
      {"closed.c", "velmir-host: closed.c: cannot open it: Permission denied\n" + scanner_lines("closed.c")},
      {"loop.c", "velmir-host: loop.c: cannot open it: Too many levels of symbolic links\n" + scanner_lines("loop.c")},
      {"missing.c", scanner_lines("missing.c")},
  };
  for (const auto& [name, said] : cases) {
    const program_result result = host_as_nobody({}, {"rules.ini", name});
    EXPECT_EQ(result.err, said) << name;
    EXPECT_EQ(result.exit_status, 2) << name;
  }
}

// Git's refusal of a repository that another user owns ends with its hint
// of what to do: the host shows all of git's words, not the first line.
TEST_F(HostRoad, GitsMessageIsShownWhole) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  write_file(in_tree("src/a.c"), one_hit_source);
  ASSERT_EQ(run_program({"/usr/bin/env", "git", "init", "-q"}, {.folder = in_tree("src")}).exit_status, 0);
  const program_result result = host_as_nobody({"/usr/bin/env", "HOME=" + tmp.path()}, {"rules.ini", "src"});
  EXPECT_EQ(result.exit_status, 2);
  const std::string top = std::filesystem::canonical(in_tree("src")).string();
  EXPECT_EQ(result.err, "velmir-host: git ls-files in src: git ended with status 128: fatal: detected dubious "
                        "ownership in repository at '" + top + "'\nTo add an exception for this directory, call:\n\n"
                        "\tgit config --global --add safe.directory " + top + "\n");
}

// The scanner names the file by its alias in the private directory,
// TMPDIR/velmir-host-XXXXXX/s/0, so that alias decides where the cut falls.
TEST_F(HostRoad, AReportLineLongerThan132CharactersArrivesCutAndMarked) {
  const std::string text(150, 't');
  write_rules("long.ini", "NAME=1;" + text + ";FIX\n");
  write_file(in_tree("src/a.c"), one_hit_source);
  const program_result result = host({"long.ini", "src/a.c"});
  const std::string report_line = "=src/a.c~12~5~NAME," + text + ". Fix: FIX";
  const std::string arriving = report_line.substr(0, 125).substr(std::string("=src/a.c~12~5~").size()) + "......";
  EXPECT_EQ(result.out, "src/a.c:12:5: warning: " + arriving + "\n");
  EXPECT_EQ(result.exit_status, 1);
}

// The filter splits a report line at every "~" and reads at most 132
// characters of it; the scanner's short alias of the file keeps both from
// touching the path, which every form shows as it was given.
TEST_F(HostRoad, AHitIsAHitWhateverItsPath) {
  const std::string long_path = "src/" + std::string(130, 'p') + ".c";
  for (const std::string& path : {std::string("a~b.c"), std::string("new\nline.c"), long_path}) {
    write_file(in_tree(path), one_hit_source);
    const program_result result = host({"rules.ini", path});
    EXPECT_EQ(result.out, path + ":12:5: warning: NAME,TEXT. Fix: FIX\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);

    const program_result json = host({"--format", "json", "rules.ini", path});
    EXPECT_EQ(nlohmann::json::parse(json.out)["file"], path);

    const program_result sarif = host({"--format", "sarif", "rules.ini", path});
    EXPECT_EQ(sarif_problems(sarif.out), std::vector<std::string>()) << path;
    const nlohmann::json hit = nlohmann::json::parse(sarif.out)["runs"][0]["results"][0];
    const nlohmann::json& location = hit["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["region"], nlohmann::json::parse(R"({"startLine":12,"startColumn":5,"endColumn":9})"))
        << path;
    // The file itself is read again, not the scanner's alias of it.
    EXPECT_EQ(hit["partialFingerprints"]["primaryLocationLineHash"], "da3db34df846efa6:1") << path;
  }
}

// The filter's located message holds 16-bit numbers; the host shows the
// scanner's own.
TEST_F(HostRoad, LinesAndColumnsBeyondSixteenBitsAreShownTrue) {
  write_file(in_tree("big.c"), std::string(32767, '\n') + std::string(32767, ' ') + "NAME\n" +
                                   std::string(32768, '\n') + "NAME\n");
  const program_result result = host({"rules.ini", "big.c"});
  EXPECT_EQ(result.out,
            "big.c:32768:32768: warning: NAME,TEXT. Fix: FIX\n"
            "big.c:65537:1: warning: NAME,TEXT. Fix: FIX\n");
  const program_result sarif = host({"--format", "sarif", "rules.ini", "big.c"});
  EXPECT_EQ(sarif_problems(sarif.out), std::vector<std::string>());
  const nlohmann::json results = nlohmann::json::parse(sarif.out)["runs"][0]["results"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"],
            nlohmann::json::parse(R"({"startLine":32768,"startColumn":32768,"endColumn":32772})"));
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"],
            nlohmann::json::parse(R"({"startLine":65537,"startColumn":1,"endColumn":5})"));
}

TEST_F(HostRoad, DirectoriesAreWalkedSortedWithHiddenAndBinaryFilesSkipped) {
  const std::string hit = "NAME\n";
  for (const char* name : {"src/b.c", "src/a.c", "src/a/z.c", "src/.hidden.c", "src/.git/x.c", "src/A.c"})
    write_file(in_tree(name), hit);
  write_file(in_tree("src/binary.c"), hit + std::string(1, '\0'));
  ASSERT_EQ(::symlink("a.c", in_tree("src/link.c").c_str()), 0);
  const program_result result = host({"rules.ini", "src", "src/.hidden.c"});
  EXPECT_EQ(result.out,
            "src/A.c:1:1: warning: NAME,TEXT. Fix: FIX\n"
            "src/a.c:1:1: warning: NAME,TEXT. Fix: FIX\n"
            "src/a/z.c:1:1: warning: NAME,TEXT. Fix: FIX\n"
            "src/b.c:1:1: warning: NAME,TEXT. Fix: FIX\n"
            "src/.hidden.c:1:1: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(HostRoad, TheHostsOwnOutputFilesAreNotCheckedWhenTheirFolderIsWalked) {
  write_file(in_tree("a.c"), one_hit_source);
  // Standard output and error land in the tree as "stdout" and "stderr";
  // the missing NAME.c puts the name into standard error too.
  run_options outputs_in_the_tree = in_the_tree();
  outputs_in_the_tree.capture_folder = tree();
  const program_result result =
      run_program({HOST_PROGRAM, "--jobs", "1", "rules.ini", "NAME.c", "."}, outputs_in_the_tree);
  EXPECT_EQ(result.out, "./a.c:12:5: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(result.err,
            "velmir-host: NAME.c: File not found!\n"
            "velmir-host: NAME.c: Error processing the file!\n");
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

TEST_F(HostRoad, JsonLinesParseAndCarryTheFields) {
  write_file(in_tree("src/a.c"), one_hit_source);
  const program_result result = host({"--format", "json", "rules.ini", "src/a.c", "missing.c"});
  EXPECT_EQ(result.err, "") << "plain texts go to standard output as JSON";
  EXPECT_EQ(result.exit_status, 2);
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(lines[0]),
            nlohmann::json::parse(
                R"({"type":"hit","file":"src/a.c","line":12,"column":5,"text":"NAME,TEXT. Fix: FIX"})"));
  EXPECT_EQ(nlohmann::json::parse(lines[1]),
            nlohmann::json::parse(R"({"type":"text","file":"missing.c","text":"File not found!"})"));
  EXPECT_EQ(nlohmann::json::parse(lines[2])["text"], "Error processing the file!");
}

TEST_F(HostRoad, SarifLogParsesAndHasTheFields) {
  write_file(in_tree("src/a b.c"), one_hit_source);
  const program_result result = host({"--format", "sarif", "rules.ini", "src/a b.c", "missing.c"});
  EXPECT_EQ(sarif_problems(result.out), std::vector<std::string>());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 2);
  const nlohmann::json log = nlohmann::json::parse(result.out);
  EXPECT_EQ(log["version"], "2.1.0");
  const nlohmann::json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "velmir");
  EXPECT_FALSE(run["tool"]["driver"]["version"].get<std::string>().empty());
  ASSERT_EQ(run["results"].size(), 1u);
  EXPECT_EQ(run["results"][0]["ruleId"], "NAME");
  EXPECT_EQ(run["results"][0]["message"]["text"], "NAME,TEXT. Fix: FIX");
  const nlohmann::json& location = run["results"][0]["locations"][0]["physicalLocation"];
  EXPECT_EQ(location["artifactLocation"]["uri"], "src/a%20b.c");
  EXPECT_EQ(location["region"]["startLine"], 12);
  EXPECT_EQ(location["region"]["startColumn"], 5);
  const nlohmann::json& invocation = run["invocations"][0];
  EXPECT_EQ(invocation["executionSuccessful"], false);
  ASSERT_EQ(invocation["toolExecutionNotifications"].size(), 2u);
  EXPECT_EQ(invocation["toolExecutionNotifications"][0]["message"]["text"], "File not found!");
}

// The host's own errors make the SARIF run unsuccessful and are listed in
// its notifications, as a service shows them, word for word as on
// standard error.
TEST_F(HostRoad, HostErrorsAreTheSarifRunsNotifications) {
  struct host_failure {
    const char* what;
    std::function<void(const std::string& src)> make;
    bool as_nobody;  // root reads every folder
    std::string said;
  };
  const host_failure failures[] = {
      {"a folder that cannot be read",
       [](const std::string& src) { ::chmod((src + "/closed").c_str(), 0); }, true,
       "cannot read the folder src/closed: Permission denied"},
      {"git's failure",
       [](const std::string& src) {
         ASSERT_EQ(run_program({"/usr/bin/env", "git", "init", "-q"}, {.folder = src}).exit_status, 0);
         write_file(src + "/.git/index", "not an index\n");
       },
       false, "git ls-files in src: git ended with status 128: fatal: .git/index: index file smaller than expected"},
  };
  for (const host_failure& failure : failures) {
    if (failure.as_nobody && !can_run_as_nobody()) {
      std::fprintf(stderr, "skipped %s: running as root, and %s is missing\n", failure.what, setpriv_program);
      continue;
    }
    std::filesystem::remove_all(in_tree("src"));
    write_file(in_tree("src/a.c"), one_hit_source);
    write_file(in_tree("src/closed/b.c"), one_hit_source);
    failure.make(in_tree("src"));
    const std::vector<std::string> arguments = {"--format", "sarif", "rules.ini", "src"};
    const program_result result = failure.as_nobody ? host_as_nobody({}, arguments) : host(arguments);
    ::chmod(in_tree("src/closed").c_str(), 0755);
    EXPECT_EQ(sarif_problems(result.out), std::vector<std::string>()) << failure.what;
    EXPECT_EQ(result.exit_status, 2) << failure.what;
    EXPECT_EQ(result.err, "velmir-host: " + failure.said + "\n") << failure.what;
    const nlohmann::json run = nlohmann::json::parse(result.out)["runs"][0];
    EXPECT_EQ(run["invocations"][0]["executionSuccessful"], false) << failure.what;
    EXPECT_EQ(run["invocations"][0]["toolExecutionNotifications"],
              nlohmann::json::parse(R"([{"level":"error","message":{"text":")" + failure.said + R"("}}])"))
        << failure.what;
  }
}

TEST_F(HostRoad, AScannerThatFailsToStartStopsTheRunAndLeavesNothing) {
  // Executable, but its interpreter does not exist, so the start fails.
  write_file(in_tree("broken-scanner"), "#!/nonexistent/interpreter\n");
  ::chmod(in_tree("broken-scanner").c_str(), 0755);
  write_file(in_tree("a.c"), one_hit_source);
  const program_result result = host({"--scanner", "./broken-scanner", "rules.ini", "a.c", "a.c"});
  EXPECT_EQ(result.out, "");
  // The check of the rule file is the scanner's first run.
  EXPECT_EQ(result.err, "velmir-host: cannot start the scanner ./broken-scanner: No such file or directory\n");
  EXPECT_EQ(result.exit_status, 2);
}

// The walk, the test for binary files, the scan and the reread for
// markers reach them there all the same.
TEST_F(HostRoad, FoldersDeeperThanPathMaxAreWalked) {
  write_file(in_tree("top/a.c"), "NAME\n");
  const std::string deepest = make_deeper_than_path_max(
      in_tree("top"), {{"hit.c", "  NAME\n"}, {"held.c", "NAME // velmir: allow\n"}, {"zero.o", std::string("NAME\0", 5)}});
  const std::string shown = "top" + deepest.substr(in_tree("top").size());
  const program_result result = host({"rules.ini", "top"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "top/a.c:1:1: warning: NAME,TEXT. Fix: FIX\n" + shown + "/hit.c:1:3: warning: NAME,TEXT. Fix: FIX\n");
  EXPECT_EQ(result.exit_status, 1);
}

// A FIFO named on the command line waits for its writer, as cat does, and
// is read to that writer's end; the writer here comes only once the host
// has had time to open it, and gives up when no reader comes.
TEST_F(HostRoad, AFifoNamedOnTheCommandLineWaitsForItsWriter) {
  ASSERT_EQ(::mkfifo(in_tree("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string written;
    std::string out;
    int exit_status;
  } cases[] = {
      {"a writer with a hit", "x\n  NAME\n", "pipe:2:3: warning: NAME,TEXT. Fix: FIX\n", 1},
      {"a writer of nothing", "", "", 0},
  };
  for (const auto& c : cases) {
    running_program started({HOST_PROGRAM, "rules.ini", "pipe"}, in_the_tree());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int writer = -1;
    // ENXIO while the FIFO has no reader.
    soon([&] { return (writer = ::open(in_tree("pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
    if (writer >= 0) {
      EXPECT_EQ(::write(writer, c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
      ::close(writer);
    }
    const program_result result = started.finish();
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(result.exit_status, c.exit_status) << c.name;
  }
}

TEST_F(HostRoad, ParallelRunsGiveTheSameOutputAsOneAtATime) {
  for (int index = 0; index < 40; ++index) {
    std::string source(static_cast<std::size_t>(index % 7), '\n');
    source += std::string(static_cast<std::size_t>(index % 5), ' ') + (index % 3 == 0 ? "clean\n" : "NAME NAME\n");
    write_file(in_tree("src/f" + std::to_string(index) + ".c"), source);
  }
  const program_result one = host({"--jobs", "1", "rules.ini", "src", "missing.c"});
  const program_result four = host({"--jobs", "4", "rules.ini", "src", "missing.c"});
  EXPECT_EQ(lines_of(one.out).size(), 2u * 26);
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(four.err, one.err);
  EXPECT_EQ(four.exit_status, one.exit_status);
}

TEST_F(HostRoad, ParallelRunsKeepInputOrderWhenLaterScannersEndFirst) {
  std::vector<std::string> arguments = {"--scanner", FAKE_SCANNER, "rules.ini"};
  for (int index = 0; index < 8; ++index) {
    const std::string name = "src/f" + std::to_string(index) + ".c";
    write_file(in_tree(name), "sleep " + std::to_string(30 * (7 - index)) + "\nprint said " + name + "\n");
    arguments.push_back(name);
  }
  std::vector<std::string> one_at_a_time = arguments, parallel = arguments;
  one_at_a_time.insert(one_at_a_time.begin(), {"--jobs", "1"});
  parallel.insert(parallel.begin(), {"--jobs", "4"});
  const program_result one = host(one_at_a_time);
  const program_result four = host(parallel);
  EXPECT_EQ(lines_of(one.err).size(), 8u);
  EXPECT_EQ(lines_of(one.err)[0], "velmir-host: src/f0.c: said src/f0.c");
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(four.err, one.err);
}

TEST_F(HostRoad, ASignalEndsTheRunAndTheScannersAndLeavesNothing) {
  const std::string scanners = work / "scanners";
  std::filesystem::create_directories(scanners);
  write_file(in_tree("slow.c"), "mark " + scanners + "\nsleep 30000\n");
  for (const int signal_number : {SIGTERM, SIGINT}) {
    running_program started({HOST_PROGRAM, "--scanner", FAKE_SCANNER, "rules.ini", "slow.c", "slow.c"}, in_the_tree());
    ASSERT_TRUE(soon([&] { return !entries_of(scanners).empty(); })) << "no scanner ran";
    ::kill(started.pid(), signal_number);
    const program_result result = started.finish();
    EXPECT_EQ(result.signal, signal_number);
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the private directory is gone";
    EXPECT_EQ(processes_left(scanners), std::vector<pid_t>()) << "scanners outlived the host";
    for (const std::string& name : entries_of(scanners)) std::filesystem::remove(scanners + "/" + name);
  }
}

// A filter that calls exit(0) in its RUN, with three slow scanners running
// ahead: the host ends them, removes its private directory and does not
// report success. The scanners, orphaned when the host ends, come to this
// test as their subreaper, so that it sees how they ended.
TEST_F(HostRoad, AFilterThatExitsInItsRunLeavesNothingAndGivesStatus2) {
  write_file(in_tree("a.c"), "print quick\n");
  for (const char* slow : {"slow1.c", "slow2.c", "slow3.c"}) write_file(in_tree(slow), "sleep 5000\n");
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const program_result result = host({"--jobs", "4", "--scanner", FAKE_SCANNER, "--filter", EXIT_FILTER, "rules.ini",
                                      "a.c", "slow1.c", "slow2.c", "slow3.c"});
  int orphans = 0;
  for (int status; ::waitpid(-1, &status, 0) > 0; ++orphans)
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "a scanner was left running";
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(orphans, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "velmir-host: the filter ended the process during a run\n");
  EXPECT_EQ(result.exit_status, 2);
}

// In the host's own process, scans that wait on a FIFO whose writer
// writes nothing hold up neither an interrupt nor a filter that ends the
// process.
class InProcessEnd : public HostRoad {
 protected:
  InProcessEnd() {
    EXPECT_EQ(::mkfifo(in_tree("wait.c").c_str(), 0600), 0);
    writer = ::open(in_tree("wait.c").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(writer, 0);
  }
  ~InProcessEnd() override { ::close(writer); }

  // Whether the host has the FIFO open.
  bool scan_waits(pid_t host_pid) const {
    const std::string fds = "/proc/" + std::to_string(host_pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable) == in_tree("wait.c")) return true;
    }
    return false;
  }

  int writer = -1;
};

TEST_F(InProcessEnd, ASignalEndsTheRunAndLeavesNothing) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    running_program started({HOST_PROGRAM, "--jobs", "2", "rules.ini", "wait.c", "wait.c"}, in_the_tree());
    ASSERT_TRUE(soon([&] { return scan_waits(started.pid()); })) << "no scan opened the FIFO";
    ::kill(started.pid(), signal_number);
    const program_result result = started.finish();
    EXPECT_EQ(result.signal, signal_number);
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the private directory is gone";
  }
}

TEST_F(InProcessEnd, AFilterThatExitsInItsRunLeavesNothingAndGivesStatus2) {
  write_file(in_tree("a.c"), "NAME\n");
  const program_result result =
      host({"--jobs", "4", "--filter", EXIT_FILTER, "rules.ini", "a.c", "wait.c", "wait.c", "wait.c"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "velmir-host: the filter ended the process during a run\n");
  EXPECT_EQ(result.exit_status, 2);
}

// Instances on several threads that end the process at once: one says so,
// and the status is still 2.
TEST_F(InProcessEnd, FilterInstancesThatExitAtOnceGiveOneMessageAndStatus2) {
  std::vector<std::string> arguments = {"--jobs", "8", "--filter", EXIT_FILTER, "--filter-instances", "8", "rules.ini"};
  for (int file = 0; file < 32; ++file) {
    arguments.push_back("f" + std::to_string(file) + ".c");
    write_file(in_tree(arguments.back()), "NAME\n");
  }
  for (int again = 0; again < 5; ++again) {
    const program_result result = host(arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmir-host: the filter ended the process during a run\n");
    EXPECT_EQ(result.exit_status, 2);
  }
}

// The limit of open files under which a program started by this test has
// exactly `free` descriptors left: those it inherits keep their numbers,
// which may lie anywhere.
int limit_leaving(int free) {
  std::set<int> inherited;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) inherited.insert(fd);
  }
  int fd = 2;
  while (free > 0)
    if (!inherited.contains(++fd)) --free;
  return fd + 1;
}

// Few descriptors left (as under ulimit -n 4): a run is either the same as
// with many, or says what failed with status 2; it never leaves its private
// directory behind.
TEST_F(HostRoad, FewFreeDescriptorsStillLeaveNothingBehind) {
#ifdef VELMIR_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own; the normal build runs this";
#endif
  write_file(in_tree("a.c"), one_hit_source);
  const std::vector<std::string> arguments = {"--jobs", "4", "rules.ini", "a.c", "a.c", "a.c"};
  const program_result unlimited = host(arguments);
  for (const int free : {1, 2, 3}) {
    const std::string limit = std::to_string(limit_leaving(free));
    std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -n " + limit + " && exec \"$0\" \"$@\"",
                                        HOST_PROGRAM};
    limited.insert(limited.end(), arguments.begin(), arguments.end());
    const program_result result = run_program(limited, in_the_tree());
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << free << " free";
    if (result.exit_status == unlimited.exit_status && result.out == unlimited.out && result.err == unlimited.err)
      continue;
    EXPECT_EQ(result.exit_status, 2) << free << " free";
    EXPECT_EQ(result.err.rfind("velmir-host: ", 0), 0u) << free << " free: " << result.err;
    // Where not even one file opens: one message, and it names the limit.
    if (result.err.find("Too many open files") != std::string::npos) {
      EXPECT_EQ(lines_of(result.err).size(), 1u) << free << " free: " << result.err;
      EXPECT_NE(result.err.find("ulimit -n"), std::string::npos) << free << " free: " << result.err;
    }
  }
}

// Few descriptors or little memory for many scans at once (ulimit -n,
// ulimit -v) as an unprivileged user: the scans and git's runs that find
// none wait for others to end, and fewer threads start, so the run gives
// what it gives with --jobs 1.
TEST_F(HostRoad, ADescriptorOrMemoryLimitSlowsParallelRunsButCutsNothingShort) {
#ifdef VELMIR_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime takes descriptors and much address space; the normal build runs this";
#endif
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  for (int index = 0; index < 300; ++index) write_file(in_tree("src/f" + std::to_string(index) + ".c"), "NAME\n");
  write_file(in_tree("git/.keep"), "");
  std::filesystem::copy(in_tree("src"), in_tree("git/src"));
  ASSERT_EQ(run_program({"/usr/bin/env", "git", "init", "-q"}, {.folder = in_tree("git")}).exit_status, 0);
  ASSERT_EQ(run_program({"/usr/bin/env", "git", "add", "-A"}, {.folder = in_tree("git")}).exit_status, 0);
  struct limited_run {
    const char* limit;
    const char* folder;
  };
  const limited_run runs[] = {
      {"--nofile=10", "src"},
      {"--nofile=12", "git"},
      // Where the threads' stacks would leave no room for the scans: not
      // every limit does, and which one does varies.
      {"--as=80000000", "src"},
      {"--as=95000000", "src"},
      {"--as=110000000", "src"},
  };
  for (const limited_run& run : runs) {
    const std::string expected = host({"--jobs", "1", "rules.ini", run.folder}).out;
    ASSERT_EQ(lines_of(expected).size(), 300u);
    // The repository is root's: nobody's git must be told to trust it.
    const program_result limited = host_as_nobody(
        {"/usr/bin/env", "GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=safe.directory", "GIT_CONFIG_VALUE_0=*",
         "/usr/bin/prlimit", run.limit, "--"},
        {"--jobs", "32", "rules.ini", run.folder});
    EXPECT_EQ(limited.err, "") << run.limit;
    EXPECT_EQ(limited.exit_status, 1) << run.limit;
    EXPECT_TRUE(limited.out == expected) << run.limit << ": " << lines_of(limited.out).size() << " lines";
  }
}

// As under nohup, or after trap "" in a shell: the signal reaches neither
// the host nor the scanner, which raises it at itself to show that.
TEST_F(HostRoad, ASignalIgnoredOnEntryStaysIgnoredInTheHostAndItsScanners) {
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    write_file(in_tree("slow.c"), "sleep 300\nsignal " + std::to_string(signal_number) + "\nprint survived\n");
    const std::string ignoring_shell = "trap '' " + std::to_string(signal_number) + "; exec \"$0\" \"$@\"";
    running_program started({"/bin/sh", "-c", ignoring_shell, HOST_PROGRAM, "--scanner", FAKE_SCANNER, "rules.ini",
                          "slow.c"},
                         in_the_tree());
    ASSERT_TRUE(soon([this] { return first_capture_made(); }));
    ::kill(started.pid(), signal_number);
    const program_result result = started.finish();
    EXPECT_EQ(result.signal, 0) << signal_number;
    EXPECT_EQ(result.err, "velmir-host: slow.c: survived\n") << signal_number;
    EXPECT_EQ(result.exit_status, 2) << signal_number;
  }
}

// Root has no process limit; nobody has, and a few processes more than the
// host's two (itself and its watch for signals) leave room for fewer
// scanners, or scanning threads, than asked for. The scanners that cannot
// start wait for one to end; the threads that cannot start are done without.
// A standard stream closed at start holds the null device while the host
// runs, so that none of its own descriptors (the watch for signals, a
// capture, a baseline being written) takes that number.
TEST_F(HostRoad, StandardStreamsClosedAtStartHoldTheNullDevice) {
  const std::string scanners = work / "scanners";
  std::filesystem::create_directories(scanners);
  write_file(in_tree("slow.c"), "mark " + scanners + "\nsleep 30000\n");
  const struct {
    const char* closing;
    std::vector<int> closed;
  } cases[] = {{">&-", {1}}, {"<&- 2>&-", {0, 2}}, {"<&- >&- 2>&-", {0, 1, 2}}};
  for (const auto& c : cases) {
    running_program started({"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closing, HOST_PROGRAM,
                             "--scanner", FAKE_SCANNER, "rules.ini", "slow.c"},
                            in_the_tree());
    ASSERT_TRUE(soon([&] { return !entries_of(scanners).empty(); })) << "no scanner ran";
    for (const int stream : c.closed) {
      std::error_code error;
      const auto held = std::filesystem::read_symlink("/proc/" + std::to_string(started.pid()) + "/fd/" +
                                                      std::to_string(stream), error);
      EXPECT_EQ(held, "/dev/null") << c.closing << ": descriptor " << stream;
    }
    ::kill(started.pid(), SIGTERM);
    started.finish();
    for (const std::string& name : entries_of(scanners)) std::filesystem::remove(scanners + "/" + name);
  }
}

// A closed output fails as one. An output whose reader has gone ends the
// run quietly, cleaned up, as SIGPIPE ends grep; where SIGPIPE was ignored
// at start, the failed write is an error.
TEST_F(HostRoad, AClosedOutputFailsAndALostReaderEndsTheRunQuietly) {
  // The run ends at a file whose output fills the buffer, while the file
  // after it, read as it is scanned, has its report far past what may wait
  // in memory: its scan must not wait for a filter that will never read it.
  std::string many;
  for (int line = 0; line < 10000; ++line) many += "NAME\n";
  for (int index = 0; index < 40; ++index)
    write_file(in_tree("src/f" + std::to_string(index) + ".c"), index ? "NAME\n" : many);
  std::string big;
  while (big.size() < (17u << 20)) big += "NAME" + std::string(95, ' ') + "\n";
  write_file(in_tree("src/z.c"), big);
  const struct {
    const char* name;
    const char* shell;  // runs the host, "$0" with "$@"
    bool lost_reader;   // standard output: a pipe whose reader has gone
    int exit_status, signal;
    const char* err;
  } cases[] = {
      {"output closed", "exec \"$0\" \"$@\" >&-", false, 2, 0,
       "velmir-host: cannot write the output: Bad file descriptor\n"},
      {"reader gone", "exec \"$0\" \"$@\"", true, -1, SIGPIPE, ""},
      {"reader gone, SIGPIPE ignored", "trap '' PIPE; exec \"$0\" \"$@\"", true, 2, 0,
       "velmir-host: cannot write the output: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    int reader_gone[2] = {-1, -1};
    run_options options = in_the_tree();
    if (c.lost_reader) {
      ASSERT_EQ(::pipe2(reader_gone, O_CLOEXEC), 0);
      ::close(reader_gone[0]);
      options.stdout_fd = reader_gone[1];
    }
    const program_result result = run_program({"/bin/sh", "-c", c.shell, HOST_PROGRAM, "rules.ini", "src"}, options);
    if (c.lost_reader) ::close(reader_gone[1]);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.name;
    EXPECT_EQ(result.signal, c.signal) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << c.name << ": the host left its private directory behind";
  }
}

TEST_F(HostRoad, AProcessLimitSlowsParallelRunsButCutsNothingShort) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  for (int index = 0; index < 40; ++index) write_file(in_tree("src/f" + std::to_string(index) + ".c"), "NAME\n");
  const std::string expected = host({"--jobs", "1", "rules.ini", "src"}).out;
  for (const std::vector<std::string>& road : {std::vector<std::string>{}, {"--scanner", for_nobody.of(SCANNER_PROGRAM)}}) {
    std::vector<std::string> arguments = road;
    arguments.insert(arguments.end(), {"--jobs", "8", "rules.ini", "src"});
    const program_result limited = host_as_nobody({"/usr/bin/prlimit", "--nproc=6", "--"}, arguments, lone_user(1));
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.exit_status, 1);
    EXPECT_EQ(lines_of(limited.out).size(), 40u);
    EXPECT_EQ(limited.out, expected);
  }
}

// Standard output is written in large buffers, but where standard error
// shares its pipe, as with 2>&1, each file's lines still come before the
// errors of the files after it.
TEST_F(HostRoad, AFilesLinesComeBeforeTheNextFilesErrorsInASharedPipe) {
  write_file(in_tree("a.c"), "");
  write_file(in_tree("b.c"), "exit 3\n");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  run_options into_one_pipe = in_the_tree();
  into_one_pipe.stdout_path = "/dev/fd/" + std::to_string(ends[1]);
  into_one_pipe.stderr_fd = ends[1];
  running_program started({HOST_PROGRAM, "--scanner", FAKE_SCANNER, "rules.ini", "a.c", "b.c"}, into_one_pipe);
  ::close(ends[1]);
  std::string shown;
  char buffer[256];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  ::close(ends[0]);
  EXPECT_EQ(started.finish().exit_status, 2);
  EXPECT_EQ(shown,
            "a.c:1:1: warning: rules.ini\n"
            "velmir-host: b.c: the scanner ended with status 3\n"
            "b.c:1:1: warning: rules.ini\n");
}

TEST_F(HostRoad, ProgressShowsOnATerminalAndIsErasedBeforeTheSummary) {
  for (const char* name : {"a.c", "b.c", "c.c"}) write_file(in_tree(name), "clean\n");
  // A walked binary file is no file of the total, whoever finds it binary.
  write_file(in_tree("src/0.o"), std::string(1, '\0'));
  for (const char* name : {"src/a.c", "src/b.c"}) write_file(in_tree(name), "clean\n");
  const struct {
    std::vector<std::string> paths;
    const char* first_shown;
    const char* checked;
  } runs[] = {{{"a.c", "b.c", "c.c"}, "velmir-host: 0 of 3 files", "3 files checked"},
              {{"src"}, "velmir-host: 0 of 2 files", "2 files checked"}};
  for (const auto& run : runs) {
    int terminal = -1, err_side = -1;
    if (::openpty(&terminal, &err_side, nullptr, nullptr, nullptr) != 0)
      GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
    run_options onto_the_terminal = in_the_tree();
    onto_the_terminal.stderr_fd = err_side;
    std::vector<std::string> arguments = {HOST_PROGRAM, "rules.ini"};
    arguments.insert(arguments.end(), run.paths.begin(), run.paths.end());
    running_program started(arguments, onto_the_terminal);
    ::close(err_side);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    ::close(terminal);
    const program_result result = started.finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(shown.find("velmir-host: "), shown.find(run.first_shown)) << shown;
    // The terminal writes a line end as "\r\n".
    const std::string summary = std::string("velmir-host: ") + run.checked +
                                ", 0 hits reported, 0 held back by the baseline, 0 by --diff, 0 by suppressions\r\n";
    const std::string end = "\r\033[K" + summary;
    ASSERT_GE(shown.size(), end.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << "erased when done, then the summary";
  }
}

// A name or a rule's text that holds a terminal's commands (set the
// title, clear the screen) is shown with its control bytes spelt out on a
// terminal, in hits, the scanner's texts and the host's own errors alike;
// through a pipe every byte stays as it is, for the editors that read it.
TEST_F(HostRoad, ControlBytesInNamesAndTextsAreEscapedOnATerminalOnly) {
  const std::string title = "a\033]2;owned\a\033[2J.c", missing = "m\033[2J.c", baseline = "b\033[2J";
  write_file(in_tree("esc.ini"), "[APIS]\ngets(=1;bad\033[2J text;fix\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n");
  write_file(in_tree(title), "gets(x);\n");
  struct shown_case {
    std::vector<std::string> arguments;
    std::string on_terminal, piped;
  };
  const shown_case cases[] = {
      {{"esc.ini", title}, "a\\x1b]2;owned\\x07\\x1b[2J.c:1:1: warning: gets(,bad\\x1b[2J text. Fix: fix\r\n",
       title + ":1:1: warning: gets(,bad\033[2J text. Fix: fix\n"},
      {{"esc.ini", missing}, "velmir-host: m\\x1b[2J.c: File not found!\r\n",
       "velmir-host: " + missing + ": File not found!\n"},
      {{"--baseline", baseline, "esc.ini", title},
       "velmir-host: cannot read the baseline b\\x1b[2J: No such file or directory\r\n",
       "velmir-host: cannot read the baseline " + baseline + ": No such file or directory\n"},
  };
  for (const shown_case& tried : cases) {
    std::vector<std::string> arguments = {HOST_PROGRAM, "--color", "never"};
    arguments.insert(arguments.end(), tried.arguments.begin(), tried.arguments.end());
    int terminal = -1, program_side = -1;
    if (::openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0)
      GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
    run_options onto_the_terminal = in_the_tree();
    onto_the_terminal.stderr_fd = program_side;
    onto_the_terminal.stdout_path = ::ptsname(terminal);
    running_program started(arguments, onto_the_terminal);
    ::close(program_side);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    ::close(terminal);
    started.finish();
    EXPECT_NE(shown.find(tried.on_terminal), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\033]"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\033[2J"), std::string::npos) << shown;
    const program_result piped = run_program(arguments, in_the_tree());
    EXPECT_NE((piped.out + piped.err).find(tried.piped), std::string::npos) << piped.out << piped.err;
  }
}

// What the README shows for the shipped example: the lines after its
// command, and the status that `echo $?` prints after them.
struct shown_run {
  std::string out;
  int exit_status = -1;
};

shown_run readme_example() {
  const std::string readme = read_file(std::string(SOURCE_TREE) + "/README.md");
  const std::string indent = "    ", command = indent + "$ build/velmir-host examples/VELMIR.INI examples/\n";
  const std::string status_command = indent + "$ echo $?\n";
  shown_run shown;
  std::size_t at = readme.find(command);
  if (at == std::string::npos) return shown;
  at += command.size();
  for (std::size_t end; readme.compare(at, indent.size(), indent) == 0 &&
                        readme.compare(at, status_command.size(), status_command) != 0;
       at = end + 1) {
    end = readme.find('\n', at);
    if (end == std::string::npos) return shown;
    shown.out += readme.substr(at + indent.size(), end + 1 - at - indent.size());
  }
  if (readme.compare(at, status_command.size(), status_command) == 0)
    shown.exit_status = std::atoi(readme.c_str() + at + status_command.size() + indent.size());
  return shown;
}

TEST_F(HostRoad, TheShippedExampleGivesItsHitsFromTheWholeRoad) {
  const shown_run shown = readme_example();
  ASSERT_FALSE(shown.out.empty()) << "the README shows no output of the example";
  ASSERT_NE(shown.exit_status, -1) << "the README shows no status of the example";
  const program_result result = run_program({HOST_PROGRAM, "examples/VELMIR.INI", "examples/"},
                                            {.folder = SOURCE_TREE, .env = {"TMPDIR=" + tmp.path()}});
  EXPECT_EQ(result.out, shown.out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, shown.exit_status);
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

}  // namespace
}  // namespace velmir::test
