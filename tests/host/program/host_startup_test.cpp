// The host refuses to start, with one line naming the problem and status 2.
#include <sys/stat.h>

#include "program/host_program_fixture.h"

namespace velmir::test {
namespace {

using HostStartup = HostProgram;

TEST_F(HostStartup, UsageErrorsGiveOneLineAndStatus2) {
  // In turn: no arguments, rules without a path, an unknown format, zero jobs, an unknown option.
  // Only the shape of the message is checked, not its wording.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"rules.ini"}, {"--format", "xml", "r", "p"}, {"--jobs", "0", "r", "p"}, {"--bogus", "r", "p"}};
  for (const std::vector<std::string>& arguments : cases) {
    const program_result result = host(arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // text begins with the prefix.
    EXPECT_EQ(result.err.rfind("velmir-host: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST_F(HostStartup, HelpAndVersion) {
  const program_result help = host({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: velmir-host [OPTIONS] RULES PATH...\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const program_result version = host({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out.rfind("velmir-host ", 0), 0u);
}

TEST_F(HostStartup, HelpAndVersionThatCannotBeWrittenSaySoWithStatus2) {
  run_options onto_a_full_disk = in_the_tree();
  // Every write to /dev/full fails with ENOSPC, whose message ends the expected line.
  onto_a_full_disk.stdout_path = "/dev/full";
  for (const char* option : {"--help", "--version"}) {
    const program_result result = run_program({HOST_PROGRAM, option}, onto_a_full_disk);
    EXPECT_EQ(result.exit_status, 2) << option;
    EXPECT_EQ(result.err, "velmir-host: cannot write the output: No space left on device\n") << option;
  }
}

TEST_F(HostStartup, ScannerThatIsMissingOrNotAProgram) {
  write_file(in_tree("a.c"), "text\n");
  // Exists but is never made executable here, so it gets past the lookup and has to be refused by
  // a check of its own.
  write_file(in_tree("not-a-program"), "text\n");
  // The slash makes both scanner names paths, not commands to look for on PATH.
  const program_result missing = host({"--scanner", "no/scanner", "rules.ini", "a.c"});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(missing.err, "velmir-host: cannot find the scanner no/scanner: No such file or directory\n");
  const program_result plain = host({"--scanner", "./not-a-program", "rules.ini", "a.c"});
  EXPECT_EQ(plain.exit_status, 2);
  EXPECT_EQ(plain.err, "velmir-host: the scanner ./not-a-program is not an executable file\n");
  EXPECT_EQ(missing.out + plain.out, "");
}

// A bare --scanner name is a command on PATH: a program of that name that
// the checked tree put in the current folder never runs, whatever PATH
// says of the current folder.
TEST_F(HostStartup, ABareScannerNameIsLookedForOnPathNeverInTheCurrentFolder) {
  const auto scanner_saying = [](const std::string& words) {
    // Silent with status 0 when the second argument is /dev/null; otherwise one report line. With
    // a.c and "from PATH" that is "=a.c~1~1~from PATH", which the host prints as "a.c:1:1:
    // warning: from PATH". The script needs only /bin/sh and its built-ins, so it still runs when
    // PATH holds nothing but bin.
    return "#!/bin/sh\ncase \"$2\" in /dev/null) exit 0;; esac\necho \"=$2~1~1~" + words + "\"\n";
  };
  write_file(in_tree("a.c"), "text\n");
  // Differing words tell from the output which of the two programs ran.
  write_file(in_tree("velmir"), scanner_saying("planted"));
  write_file(work / "bin/velmir", scanner_saying("from PATH"));
  ::chmod(in_tree("velmir").c_str(), 0755);
  ::chmod((work / "bin/velmir").c_str(), 0755);
  const std::string not_found =
      "velmir-host: cannot find the scanner velmir in the folders of PATH (a bare name is never looked for in the "
      "current folder)\n";
  struct path_case {
    std::string path;
    int status;
    std::string out, err;
  };
  // The first two find the program in bin, the second after passing a folder that does not exist.
  // The others have only empty, relative or nonexistent entries; an empty entry, as before the
  // colon in ":/nonexistent", traditionally means the current folder. None of them may reach the
  // planted program.
  const path_case cases[] = {
      {work / "bin", 1, "a.c:1:1: warning: from PATH\n", ""},
      {"/nonexistent:" + work / "bin", 1, "a.c:1:1: warning: from PATH\n", ""},
      {"", 2, "", not_found},
      {".", 2, "", not_found},
      {":/nonexistent", 2, "", not_found},
      {"tree/..:.", 2, "", not_found},
  };
  for (const path_case& tried : cases) {
    run_options options = in_the_tree();
    options.env.push_back("PATH=" + tried.path);
    const program_result run = run_program({HOST_PROGRAM, "--scanner", "velmir", "rules.ini", "a.c"}, options);
    EXPECT_EQ(run.exit_status, tried.status) << "PATH=" << tried.path;
    EXPECT_EQ(run.out, tried.out) << "PATH=" << tried.path;
    EXPECT_EQ(run.err, tried.err) << "PATH=" << tried.path;
  }
}

TEST_F(HostStartup, FilterLibraryThatDoesNotLoadOrHasNoRun) {
  write_file(in_tree("a.c"), "text\n");
  write_file(in_tree("text.so"), "no library at all\n");
  const program_result unloadable = host({"--scanner", FAKE_SCANNER, "--filter", "text.so", "r", "a.c"});
  EXPECT_EQ(unloadable.exit_status, 2);
  // The dlerror text follows the path; a bare name is never searched for.
  EXPECT_EQ(unloadable.err.rfind("velmir-host: cannot load the filter library text.so: ./text.so: ", 0), 0u)
      << unloadable.err;
  // The wording of dlerror is the C library's, so the test pins only what stands before it and
  // that the whole stays on one line.
  EXPECT_EQ(std::count(unloadable.err.begin(), unloadable.err.end(), '\n'), 1);

  // This library does load, so the failure comes one step later, at the lookup of RUN.
  const program_result no_run = host({"--scanner", FAKE_SCANNER, "--filter", NO_RUN_FILTER, "r", "a.c"});
  EXPECT_EQ(no_run.exit_status, 2);
  EXPECT_EQ(no_run.err, std::string("velmir-host: the filter library ") + NO_RUN_FILTER + " has no RUN\n");
  EXPECT_EQ(unloadable.out + no_run.out, "");
}

// Allowed a single process, the host has none to spare for the thread that
// watches for signals.
TEST_F(HostStartup, AWatchForSignalsThatCannotStartIsOneLineAndStatus2) {
  // Linux does not hold root to the process limit, so a run as root must change user first, and is
  // skipped where it cannot.
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  write_file(in_tree("a.c"), "text\n");
  // The limit counts threads as well as processes, for the whole user. prlimit replaces itself
  // with the command it starts, so the host takes the single place and its first new thread fails
  // with EAGAIN, "Resource temporarily unavailable".
  const program_result result =
      host_as_nobody({"/usr/bin/prlimit", "--nproc=1", "--"}, {"--scanner", for_nobody.of(FAKE_SCANNER), "r", "a.c"},
                     lone_user(2));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "velmir-host: cannot start the thread that watches for signals: Resource temporarily unavailable\n");
}

}  // namespace
}  // namespace velmir::test
