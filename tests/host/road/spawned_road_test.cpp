/*
 * Drives spawned_road with a fake scanner that takes its orders from the source files. The fixture
 * lays out one scratch folder with subfolders for captures, aliases and outputs, and sources_with
 * turns directive strings into sources. A test builds a road over a list of sources, calls
 * run_into with an index and an output path, then checks the outcome and the file placed there.
 * The first line of a capture shows the source as the scanner was given it, which tells an alias
 * from a plain path. Later tests look at child processes, signals and the interrupt_guard lock
 * while a road is at work.
 */
#include "host/road/spawned_road.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/process/interrupt_guard.h"
#include "host_error_printing.h"
#include "process_watch.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// TMPDIR, and with it where scratch folders are made, for a scope.
class scoped_temporary_folder {
 public:
  explicit scoped_temporary_folder(const std::string& folder) {
    // The value is copied before setenv runs, because the pointer from getenv may no longer hold
    // once the environment changes.
    if (const char* before = std::getenv("TMPDIR")) before_ = before;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // A variable that was unset is removed again, not left behind as an empty string, which a reader
  // of TMPDIR could take for a folder.
  ~scoped_temporary_folder() {
    if (before_)
      ::setenv("TMPDIR", before_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  scoped_temporary_folder(const scoped_temporary_folder&) = delete;
  scoped_temporary_folder& operator=(const scoped_temporary_folder&) = delete;

 private:
  // Holds no value when TMPDIR was unset at construction.
  std::optional<std::string> before_;
};

class SpawnedRoad : public ::testing::Test {
 protected:
  SpawnedRoad() {
    ::mkdir(captures().c_str(), 0700);
    ::mkdir(aliases().c_str(), 0700);
    ::mkdir(drive_c().c_str(), 0700);
  }
  std::string captures() const { return dir / "captures"; }
  std::string aliases() const { return dir / "s"; }
  std::string drive_c() const { return dir / "c"; }
  // Tests reuse this one path for run after run, so a capture has to be read before the next
  // run_into replaces it.
  std::string output() const { return drive_c() + "/out"; }

  // Each source file holds the directives that the fake scanner follows.
  std::vector<std::string> sources_with(const std::vector<std::string>& directives) const {
    std::vector<std::string> sources;
    for (std::size_t index = 0; index < directives.size(); ++index) {
      // The number in the name is the index to pass to run_into, and also the name of the alias:
      // source 0 is src/0.c and its alias is s/0.
      sources.push_back(dir / ("src/" + std::to_string(index) + ".c"));
      write_file(sources.back(), directives[index]);
    }
    return sources;
  }

  // As a member of the fixture it outlives the roads that the test bodies create, so a road is
  // destroyed while its folders still exist.
  scratch_dir dir;
};

// The rules reach the scanner exactly; a source reaches it as it is, or as
// a short alias in the alias folder where a report line could not carry it
// whole, and the alias is gone once handed over.
TEST_F(SpawnedRoad, ArgumentsReachTheScannerExactly) {
  // One character longer than its own alias: the alias adds "/8", two characters, to the folder's
  // path, and this name has three more than the folder.
  const std::string long_name = std::string(aliases().size() + 3, 'n');
  // An option look-alike, blanks, a wildcard, a variable and an empty name would each change if a
  // shell or an option parser came between the road and the scanner.
  const std::vector<std::string> sources = {"-n", "with space.c", "a~b.c", "*.c", "$HOME", "new\nline.c", "",
                                            "cr\r.c", long_name};
  // Aliased are the names with "~", which separates the fields of a report line, those with a line
  // feed or carriage return, which would break the line, and the one that is too long.
  const std::vector<bool> aliased = {false, false, true, false, false, true, false, true, true};
  spawned_road road(FAKE_SCANNER, "r;1 \"q\".ini", sources, captures(), aliases(), 2);
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const spawned_road::outcome outcome = road.run_into(index, output());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.problem, std::nullopt);
    const std::string given = aliased[index] ? aliases() + "/" + std::to_string(index) : sources[index];
    // For source 2 the line is "=", the alias folder, "/2", then "~1~1~" and the rules argument
    // with its blank and quotes untouched.
    EXPECT_EQ(test::read_file(output()), "=" + given + "~1~1~r;1 \"q\".ini\r\n");
    // is_symlink looks at the link itself. A check that followed it would miss a leftover alias
    // whose target does not exist.
    EXPECT_FALSE(std::filesystem::is_symlink(aliases() + "/" + std::to_string(index)));
  }
}

// The first source really exists, so its printed line proves that the scanner read through the
// link. The second serves only to show where its link points.
TEST_F(SpawnedRoad, TheAliasLeadsToTheSourceWhateverItsPath) {
  const std::string long_name = std::string(200, 'n') + ".c";
  const std::vector<std::string> sources = {dir / ("src/" + long_name), "relative~.c"};
  write_file(sources[0], "print from the long one\n");
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  EXPECT_EQ(test::read_file(output()), "=" + aliases() + "/0~1~1~rules\r\nfrom the long one\r\n");
  // Looked at before run_into(1), since handing that file over removes its alias.
  EXPECT_EQ(std::filesystem::read_symlink(aliases() + "/1"),
            std::filesystem::current_path() / "relative~.c")
      << "a relative path is aliased as an absolute one";
  EXPECT_EQ(road.run_into(1, output()).status, 0);
  EXPECT_TRUE(test::entries_of(aliases()).empty());
}

TEST_F(SpawnedRoad, CapturesArriveInInputOrderWhateverOrderTheScannersEnd) {
  std::vector<std::string> directives;
  // Source 0 sleeps 280 and source 7 not at all, so of the first four started together, source 3
  // with its 160 is due to end first, while source 0 must still be delivered first.
  for (int index = 0; index < 8; ++index)
    directives.push_back("sleep " + std::to_string(40 * (7 - index)) + "\nprint line of " + std::to_string(index) + "\n");
  const std::vector<std::string> sources = sources_with(directives);
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 4);
  for (std::size_t index = 0; index < sources.size(); ++index) {
    EXPECT_EQ(road.run_into(index, output()).status, 0);
    // These absolute scratch paths are longer than their aliases.
    EXPECT_EQ(test::read_file(output()),
              "=" + aliases() + "/" + std::to_string(index) + "~1~1~rules\r\nline of " + std::to_string(index) +
                  "\r\n");
  }
  EXPECT_TRUE(test::entries_of(captures()).empty()) << "every capture was handed over";
}

TEST_F(SpawnedRoad, NoMoreScannersRunAtOnceThanAskedFor) {
  ::mkdir((dir / "peers").c_str(), 0700);
  // The sources share one folder, in which the fake scanners can notice each other; each capture
  // then holds a count after the word "peers".
  const std::vector<std::string> sources = sources_with(std::vector<std::string>(6, "peers " + dir / "peers"));
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 2);
  int most = 0;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    // Has to be an ASSERT: without a finished capture there may be no number for stoi, which would
    // throw.
    ASSERT_EQ(road.run_into(index, output()).status, 0);
    const std::string capture = test::read_file(output());
    // Skips the six characters of "peers " and reads the number; stoi stops at the line end behind
    // it.
    most = std::max(most, std::stoi(capture.substr(capture.find("peers ") + 6)));
  }
  // Equality also catches a road that runs its scanners one after another, which a mere upper
  // limit would let pass.
  EXPECT_EQ(most, 2) << "two ran side by side, never more";
}

struct ending_case {
  const char* directives;
  int16_t status;
  host_status problem;
};

TEST_F(SpawnedRoad, HowTheScannerEndedIsReported) {
  // Status 1 counts as an ordinary end without a problem, while 3 is reported as one. A death by
  // signal is given as 128 plus the signal's number, so signal 9 becomes 137.
  const ending_case cases[] = {
      {"", 0, std::nullopt},
      {"exit 1\n", 1, std::nullopt},
      {"exit 3\n", 3, host_error("the scanner ended with status 3")},
      {"signal 9\n", 128 + 9, host_error("the scanner was ended by signal 9 (Killed)")},
  };
  std::vector<std::string> directives;
  for (const ending_case& test : cases) directives.push_back(test.directives);
  const std::vector<std::string> sources = sources_with(directives);
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 3);
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const spawned_road::outcome outcome = road.run_into(index, output());
    EXPECT_EQ(outcome.status, cases[index].status) << cases[index].directives;
    EXPECT_EQ(outcome.problem, cases[index].problem);
    // A scanner that ran and ended badly is kept apart from one that could not be run.
    EXPECT_FALSE(outcome.could_not_start);
  }
}

// The constructor raises nothing for a missing program; the failure comes out of run_into, with a
// negative status that no scanner's own exit could give.
TEST_F(SpawnedRoad, AScannerThatCannotStartLeavesAnEmptyCapture) {
  const std::vector<std::string> sources = {"a.c", "b.c"};
  spawned_road road(dir / "missing-scanner", "rules", sources, captures(), aliases(), 2);
  const spawned_road::outcome outcome = road.run_into(0, output());
  EXPECT_LT(outcome.status, 0);
  EXPECT_TRUE(outcome.could_not_start);
  ASSERT_TRUE(outcome.problem);
  EXPECT_NE(outcome.problem->message().find("No such file or directory"), std::string::npos)
      << outcome.problem->message();
  EXPECT_EQ(test::read_file(output()), "");
}

TEST_F(SpawnedRoad, EachFileIsHandedOverOnce) {
  const std::vector<std::string> sources = {"a.c"};
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  const spawned_road::outcome again = road.run_into(0, output());
  EXPECT_LT(again.status, 0);
  EXPECT_EQ(again.problem, host_error("the scanner was asked twice for a.c"));
  // Index 1 lies just past the end of the one-element list and gives an error status as well.
  EXPECT_LT(road.run_into(1, output()).status, 0);
}

// The scanner itself succeeds here; only the parent folder of the output path is missing, so the
// problem must speak of placing the capture.
TEST_F(SpawnedRoad, AnOutputPathThatCannotTakeTheCaptureIsAProblem) {
  const std::vector<std::string> sources = {"a.c"};
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
  const spawned_road::outcome outcome = road.run_into(0, drive_c() + "/no-folder/out");
  EXPECT_LT(outcome.status, 0);
  ASSERT_TRUE(outcome.problem);
  EXPECT_NE(outcome.problem->message().find("cannot place the capture"), std::string::npos);
}

TEST_F(SpawnedRoad, ScannersStillRunningAtTheEndAreStopped) {
  // The first source ends at once, and with a limit of three both sleepers may be running when the
  // road is destroyed. A destructor that waited for them to finish would overrun the time limit
  // below.
  const std::vector<std::string> sources = sources_with({"", "sleep 20000\n", "sleep 20000\n"});
  const auto started = std::chrono::steady_clock::now();
  {
    spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 3);
    EXPECT_EQ(road.run_into(0, output()).status, 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(SpawnedRoad, OnlyTheScannersAreWaitedFor) {
  // A child of the host that is no scanner, as a loaded filter may start.
  const pid_t other_child = ::fork();
  ASSERT_GE(other_child, 0);
  // _exit leaves at once, without running the exit handlers or flushing the buffers copied from
  // the test process.
  if (other_child == 0) ::_exit(7);
  // The sleep outlasts the other child, so a road that waited for just any child would collect
  // that one first.
  const std::vector<std::string> sources = sources_with({"sleep 200\n"});
  {
    spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
    EXPECT_EQ(road.run_into(0, output()).status, 0);
  }
  int wait_status = 0;
  // The status of a child can be collected only once; had the road taken it, waitpid would return
  // -1.
  ASSERT_EQ(::waitpid(other_child, &wait_status, 0), other_child) << "the road reaped it";
  EXPECT_EQ(WEXITSTATUS(wait_status), 7);
}

// While the cleanup holds its lock it may end any watched scanner, so an
// ended scanner stays unreaped, its pid taken, until it is watched no more.
TEST_F(SpawnedRoad, AnEndedScannerIsNotReapedWhileTheCleanupMayEndIt) {
  const std::string marks = dir / "marks";
  ::mkdir(marks.c_str(), 0700);
  const std::vector<std::string> sources = sources_with({"mark " + marks + "\nsleep 200\n"});
  spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
  int16_t status = -1;
  // run_into blocks until the scanner is done, so it needs its own thread while this one holds the
  // lock and watches.
  std::thread host([&] { status = road.run_into(0, output()).status; });
  while (test::entries_of(marks).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The fake scanner leaves an entry named after its pid, which also shows that it has started.
  const pid_t scanner = std::stoi(test::entries_of(marks)[0]);
  {
    const auto cleanup_holds = interrupt_guard::hold();
    // Signal 0 sends nothing and still succeeds for an ended process that nobody has reaped, so
    // process_is_gone is needed to notice the end.
    while (::kill(scanner, 0) == 0 && !test::process_is_gone(scanner))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the host thread time to reap the scanner too early, if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::kill(scanner, 0), 0) << "the scanner was reaped while still watched";
  }
  // The lock is released by the block above before this join; run_into needs it to finish, so
  // joining inside the block would hang.
  host.join();
  EXPECT_EQ(status, 0);
}

// Ctrl-C reaches the scanners too. One that dies of it while the host has
// the signal pending is part of the interrupt: the host ends as the signal
// ends it, and the scanner's end is not reported. The test holds the
// cleanup's lock, as the road may when the signal arrives.
TEST_F(SpawnedRoad, AScannerThatDiesOfTheHostsInterruptEndsTheHostAsInterrupted) {
  // This style starts the test program afresh for the child instead of going on in a forked copy.
  // googletest restores the flag after the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::string> sources = sources_with({"signal 2\n"});
  // The child runs the test again from its start and dies before its
  // scratch folder is removed: that folder is made inside this one's.
  const scoped_temporary_folder child_folders(dir.path());
  // Only death by SIGINT with nothing on stderr passes. Exit code 3 means the guard did not start,
  // and 0 that run_into returned; either fails the test, as does a printed problem.
  EXPECT_EXIT(
      {
        if (interrupt_guard::start()) ::_exit(3);
        const auto cleanup_holds = interrupt_guard::hold();
        ::kill(::getpid(), SIGINT);
        spawned_road road(FAKE_SCANNER, "rules", sources, captures(), aliases(), 1);
        if (const host_status problem = road.run_into(0, output()).problem)
          std::fprintf(stderr, "%s\n", problem->message().c_str());
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "^$");
}

}  // namespace
}  // namespace velmir::test
