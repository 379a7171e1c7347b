// The in-process road: scans with the loaded rules on worker threads,
// captures in memory at the filter's path, large ones in a file.
#include "host/road/in_process_road.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

#include "host/capture/capture_sink.h"
#include "host_error_printing.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

const std::string hit_line_tail = "~1~1~NAME,TEXT. Fix: FIX\r\n";

class InProcessRoad : public ::testing::Test {
 protected:
  InProcessRoad() {
    for (const std::string& folder : {captures_dir(), aliases(), drive_c()}) ::mkdir(folder.c_str(), 0700);
  }
  static velmir::rule_run rules_in(const scratch_dir& folder) {
    write_file(folder / "rules.ini",
               "[APIS]\nNAME=1;TEXT;FIX\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n"
               "[WARNINGS]\n");
    return velmir::rule_run::load((folder / "rules.ini").c_str());
  }
  std::string captures_dir() const { return dir / "captures"; }
  std::string aliases() const { return dir / "s"; }
  std::string drive_c() const { return dir / "c"; }
  std::string output() const { return drive_c() + "/out"; }
  std::string source(const std::string& name, const std::string& text) const {
    write_file(dir / name, text);
    return dir / name;
  }
  std::string captured() const {
    const memory_captures::bytes bytes = captures.find(output());
    return bytes ? *bytes : "(none)";
  }

  scratch_dir dir;
  const velmir::rule_run rules = rules_in(dir);
  memory_captures captures;
};

TEST_F(InProcessRoad, ASmallCaptureStaysInMemoryAndTouchesNoDisk) {
  const std::vector<std::string> sources = {source("a.c", "NAME\n"), dir / "missing.c"};
  in_process_road road(rules, sources, captures_dir(), aliases(), 2, captures);
  const scan_road::outcome first = road.run_into(0, output());
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.problem, std::nullopt);
  EXPECT_EQ(captured(), "=" + sources[0] + hit_line_tail);
  const scan_road::outcome second = road.run_into(1, output());
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(captured(), "File not found!\r\nError processing the file!\r\n");
  EXPECT_EQ(test::entries_of(captures_dir()), std::vector<std::string>());
  EXPECT_EQ(test::entries_of(drive_c()), std::vector<std::string>());
}

// Past the limit the capture goes to a file, moved to the output path
// whole; a small capture after it takes the path back from that file.
TEST_F(InProcessRoad, ALargeCaptureGoesToAFileAtTheOutputPath) {
  std::string many;
  for (int line = 0; line < 100; ++line) many += "NAME\n";
  const std::vector<std::string> sources = {source("a.c", many), source("b.c", "NAME\n")};
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures, 64);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  std::string expected;
  for (int line = 1; line <= 100; ++line)
    expected += "=" + sources[0] + "~" + std::to_string(line) + "~1~NAME,TEXT. Fix: FIX\r\n";
  EXPECT_EQ(test::read_file(output()), expected);
  EXPECT_EQ(captures.find(output()), nullptr);

  EXPECT_EQ(road.run_into(1, output()).status, 0);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_EQ(captured(), "=" + sources[1] + hit_line_tail);
  EXPECT_EQ(test::entries_of(captures_dir()), std::vector<std::string>());
}

// The capture file before cannot go: the new capture is still served, and
// the run has the problem.
TEST_F(InProcessRoad, ACaptureFileBeforeThatCannotBeRemovedIsAProblemOfTheRun) {
  std::string many;
  for (int line = 0; line < 100; ++line) many += "NAME\n";
  const std::vector<std::string> sources = {source("a.c", many), source("b.c", "NAME\n")};
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures, 64);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  // What unlink cannot remove: a folder where the filter had its capture.
  std::filesystem::remove(output());
  std::filesystem::create_directory(output());
  const scan_road::outcome outcome = road.run_into(1, output());
  EXPECT_EQ(outcome.status, -1);
  ASSERT_TRUE(outcome.problem);
  EXPECT_EQ(outcome.problem->message().rfind("cannot remove the earlier capture file at " + output() + ": ", 0), 0u)
      << outcome.problem->message();
  EXPECT_EQ(captured(), "=" + sources[1] + hit_line_tail);
}

// Captures waiting in memory hold up the scans after them: the third file,
// changed while two captures wait, is scanned only once the filter has
// taken the first.
TEST_F(InProcessRoad, CapturesWaitingInMemoryHoldUpFurtherScans) {
  const std::vector<std::string> sources = {source("a.c", "NAME\n"), source("b.c", "NAME\n"), source("c.c", "x\n")};
  const std::size_t one_capture = ("=" + sources[0] + hit_line_tail).size();
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures, one_capture + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  write_file(sources[2], "NAME\n");
  for (std::size_t index = 0; index < sources.size(); ++index) {
    EXPECT_EQ(road.run_into(index, output()).status, 0);
    EXPECT_EQ(captured(), "=" + sources[index] + hit_line_tail);
  }
}

// The same names as the spawned road gives: the alias where a report line
// could not carry the path whole.
TEST_F(InProcessRoad, APathAReportLineCannotCarryIsNamedByItsAlias) {
  const std::vector<std::string> sources = {source("a~b.c", "NAME\n"), source("new\nline.c", "NAME\n")};
  in_process_road road(rules, sources, captures_dir(), aliases(), 2, captures);
  for (std::size_t index = 0; index < sources.size(); ++index) {
    EXPECT_EQ(road.run_into(index, output()).status, 0);
    EXPECT_EQ(captured(), "=" + aliases() + "/" + std::to_string(index) + hit_line_tail);
  }
  EXPECT_EQ(test::entries_of(aliases()), std::vector<std::string>()) << "no link is needed";
}

std::string with_zero_at(std::size_t position) {
  std::string content = "NAME\n" + std::string(position + 10, 'x');
  content[position] = '\0';
  return content;
}

// A walked file is tested for binary by its scan: a byte 0 in the first
// 8 KiB leaves it out; one named as it is (not walked) is always scanned.
TEST_F(InProcessRoad, AWalkedFileWithAByte0InItsFirst8KiBIsLeftOut) {
  struct tried_file {
    const char* name;
    std::string text;
    bool walked;
    bool skipped;
  };
  // Short names: a longer path than its alias would be named by the alias.
  const tried_file files[] = {
      {"b.c", with_zero_at(8191), true, true},   {"n.c", with_zero_at(8191), false, false},
      {"l.c", with_zero_at(8192), true, false},  {"z.c", with_zero_at(5), true, true},
      {"e.c", "", true, false},
  };
  std::vector<std::string> sources;
  std::vector<bool> walked;
  for (const tried_file& file : files) {
    sources.push_back(source(file.name, file.text));
    walked.push_back(file.walked);
  }
  in_process_road road(rules, sources, captures_dir(), aliases(), 2, captures, capture_memory_limit, walked);
  for (std::size_t index = 0; index < sources.size(); ++index) {
    EXPECT_EQ(road.skips(index), files[index].skipped) << files[index].name;
    if (files[index].skipped) {
      EXPECT_EQ(road.run_into(index, output()).problem,
                host_error("the scanner was asked twice for " + sources[index]));
      continue;
    }
    EXPECT_EQ(road.run_into(index, output()).status, 0);
    EXPECT_EQ(captured(), files[index].text.empty() ? "" : "=" + sources[index] + hit_line_tail) << files[index].name;
  }
}

// The test is the scan's, at the time of the scan: what the walk found may
// have changed since.
TEST_F(InProcessRoad, AWalkedFileThatChangedSinceTheWalkIsTakenAsTheScanFindsIt) {
  // Turned binary, vanished, turned into a folder, unchanged.
  const std::vector<std::string> sources = {source("b.c", "NAME\n"), source("v.c", "NAME\n"),
                                            source("f.c", "NAME\n"), source("t.c", "NAME\n")};
  write_file(sources[0], with_zero_at(100));
  std::filesystem::remove(sources[1]);
  std::filesystem::remove(sources[2]);
  std::filesystem::create_directory(sources[2]);
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures, capture_memory_limit,
                       std::vector<bool>(sources.size(), true));
  EXPECT_TRUE(road.skips(0));
  for (std::size_t index = 1; index <= 2; ++index) {
    EXPECT_FALSE(road.skips(index));
    EXPECT_EQ(road.run_into(index, output()).status, 0);
    EXPECT_EQ(captured(), "File not found!\r\nError processing the file!\r\n") << sources[index];
  }
  EXPECT_FALSE(road.skips(3));
  EXPECT_EQ(road.run_into(3, output()).status, 0);
  EXPECT_EQ(captured(), "=" + sources[3] + hit_line_tail);
}

// A FIFO whose writer neither writes nor closes: a road that ends early
// (the filter stopped) does not wait for it.
TEST_F(InProcessRoad, AnEarlyEndDoesNotWaitForAFifosWriter) {
  const std::string fifo = dir / "f";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never closes, and no wait
  ASSERT_GE(writer, 0);
  const std::vector<std::string> sources = {fifo};
  auto road = std::make_unique<in_process_road>(rules, sources, captures_dir(), aliases(), 1, captures);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the scan waits for bytes
  std::future<void> ended = std::async(std::launch::async, [&road] { road.reset(); });
  const bool in_time = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  ::close(writer);  // lets a road that does wait end, so that the test ends
  ended.get();
  EXPECT_TRUE(in_time) << "the road waited for the FIFO's writer";
}

// The same FIFO read to its end: what the writer wrote is scanned.
TEST_F(InProcessRoad, AFifoIsScannedToItsWritersEnd) {
  const std::string fifo = dir / "f";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::vector<std::string> sources = {fifo};
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::write(writer, "x\n", 2), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::write(writer, "NAME\n", 5), 5);
  ASSERT_EQ(::close(writer), 0);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  EXPECT_EQ(captured(), "=" + fifo + "~2~1~NAME,TEXT. Fix: FIX\r\n");
}

TEST_F(InProcessRoad, EachFileIsHandedOverOnce) {
  const std::vector<std::string> sources = {source("a.c", "NAME\n")};
  in_process_road road(rules, sources, captures_dir(), aliases(), 1, captures);
  EXPECT_EQ(road.run_into(0, output()).status, 0);
  const scan_road::outcome twice = road.run_into(0, output());
  EXPECT_EQ(twice.status, -1);
  EXPECT_EQ(twice.problem, host_error("the scanner was asked twice for " + sources[0]));
  const scan_road::outcome beyond = road.run_into(1, output());
  EXPECT_EQ(beyond.problem, host_error("the scanner was asked for file number 1 of only 1"));
}

// A capture file that cannot be made is the host's problem; the filter
// finds an empty capture, as after a scanner that could not start.
TEST_F(InProcessRoad, ACaptureFileThatCannotBeMadeIsAProblemOfTheRun) {
  std::string many;
  for (int line = 0; line < 10; ++line) many += "NAME\n";
  const std::vector<std::string> sources = {source("a.c", many)};
  // The captures' folder is made at the first spill, but not inside a file.
  const std::string not_a_folder = source("plain", "");
  in_process_road road(rules, sources, not_a_folder + "/captures", aliases(), 1, captures, 64);
  const scan_road::outcome outcome = road.run_into(0, output());
  EXPECT_EQ(outcome.status, -1);
  ASSERT_TRUE(outcome.problem);
  EXPECT_EQ(outcome.problem->message().rfind("cannot make the capture file " + not_a_folder + "/captures/0", 0), 0u)
      << outcome.problem->message();
  EXPECT_EQ(captured(), "");
}

// What a velmir program says on standard error as it ends so, and its status.
TEST(InProcessEnd, EndsAsTheVelmirProgramEnds) {
  struct ending {
    in_process_scan scan;
    const char* stderr_text;
    int status;
  };
  const ending endings[] = {
      {{{0, velmir::scan_outcome::completed, 0}}, "", 0},
      {{{1, velmir::scan_outcome::completed, 0}}, "", 1},
      {{{3, velmir::scan_outcome::out_of_memory, 0}}, "Abnormal program termination\r\n", 3},
      {{{3, velmir::scan_outcome::write_failed, ENOMEM}, true}, "Abnormal program termination\r\n", 3},
      {{{3, velmir::scan_outcome::write_failed, ENOSPC}},
       "velmir: cannot write to standard output: No space left on device\r\n", 3},
      {{{0, velmir::scan_outcome::completed, 0}, false, EIO},
       "velmir: cannot write to standard output: Input/output error\r\n", 3},
  };
  for (const ending& tried : endings) {
    ::testing::internal::CaptureStderr();
    const scanner_end end = end_of(tried.scan);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), tried.stderr_text);
    EXPECT_EQ(end.status, tried.status) << tried.stderr_text;
    if (tried.status > 1)
      EXPECT_EQ(end.problem, host_error("the scanner ended with status 3"));
    else
      EXPECT_EQ(end.problem, std::nullopt);
  }
}

TEST(CaptureSink, AFailedWriteOfTheFileIsTheWritesErrno) {
  std::string memory;
  capture_sink sink(memory, "/dev/full", 8);
  EXPECT_EQ(sink.write("1234"), 0);
  EXPECT_EQ(sink.write("56789"), ENOSPC);
  EXPECT_TRUE(sink.spilled());
  EXPECT_EQ(sink.problem(), std::nullopt);
  EXPECT_EQ(sink.close(), 0);
}

}  // namespace
}  // namespace velmir::test
