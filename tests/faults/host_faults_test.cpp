// Makes each of the host's own system calls of a small run fail in turn (an
// open, read, close, unlink, rename, mkdir, mkdtemp or posix_spawn) through
// a preloaded shim, and checks for each: no crash; either a run exactly like
// the clean one, or exit status 2 with the problem on standard error; and
// nothing left behind in the host's TMPDIR, no private folder, no capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

const char* const call_kinds[] = {"open",   "read",  "close",   "unlink",
                                  "rename", "mkdir", "mkdtemp", "posix_spawn"};

class HostFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(path("tmp"));
    dir_.write("rules.ini", rule_file_with_apis("strcpy(=2;copies without a bound;use snprintf()\n"
                                                "gets(=3;reads without a bound;use fgets()\n"));
    dir_.write("a.c", "int main() {\n  gets(line);\n  strcpy(a, b);\n}\n");
    dir_.write("b.c", "nothing to see\n");
    dir_.write("c.c", "strcpy(x, y); gets(z);\n");
  }

  std::string path(const std::string& name) const { return dir_ / name; }

  // A run of the host over three files, two scanners at a time, on the
  // road that `road` chooses, with the given call failing; "" fails nothing.
  program_result run_host_on(const std::vector<std::string>& road, const std::string& fault) {
    std::vector<std::string> arguments = road;
    arguments.insert(arguments.end(), {"--jobs", "2", path("rules.ini"), path("a.c"), path("b.c"), path("c.c")});
    return run_host(fault, std::move(arguments));
  }

  program_result run_host(const std::string& fault, std::vector<std::string> arguments) {
    return run_host_with(HOST_FAULT_SHIM, {"VELMIR_HOST_FAULT=" + fault, "VELMIR_HOST_FAULT_COUNTS=" + path("counts")},
                         std::move(arguments));
  }

  // A run of the host over one file with its nth allocation failing; 0
  // fails nothing.
  program_result run_host_failing_allocation(long n) {
    return run_host_with(HOST_ALLOC_SHIM,
                         {"VELMIR_HOST_ALLOC_FAULT=" + std::to_string(n),
                          "VELMIR_HOST_ALLOC_COUNTS=" + path("alloc-count")},
                         {"--jobs", "1", path("rules.ini"), path("a.c")});
  }

  // A preloaded shim comes before the sanitizers' runtime, which would
  // otherwise refuse to start. The leak check at exit is off: the sweep
  // ends the host at every point, and there, under load, the check cannot
  // always stop the signal thread and says so on standard error; the host's
  // own tests run it.
  program_result run_host_with(const std::string& shim, std::vector<std::string> env,
                               std::vector<std::string> arguments) {
    env.insert(env.end(), {"LD_PRELOAD=" + shim, "TMPDIR=" + path("tmp"),
                           sanitizer_options_with("verify_asan_link_order=0:detect_leaks=0")});
    arguments.insert(arguments.begin(), HOST_PROGRAM);
    return run_program(std::move(arguments), {.env = std::move(env)});
  }

  // A faulty run is either exactly the clean one, or says what went wrong
  // and ends with status 2; it never crashes and leaves nothing behind.
  void expect_clean_or_reported(const program_result& result, const program_result& clean, const std::string& fault) {
    EXPECT_FALSE(result.timed_out) << fault;
    EXPECT_TRUE(result.exit_status >= 0 && result.exit_status <= 2) << fault << " ends with " << result.exit_status;
    EXPECT_EQ(left_behind(), std::vector<std::string>()) << fault;
    clear_tmp();
    const bool as_clean = result.exit_status == clean.exit_status && result.out == clean.out && result.err == clean.err;
    if (!as_clean) {
      // Whatever was lost is said, and the run does not count as checked.
      EXPECT_EQ(result.exit_status, 2) << fault << "\n" << result.out << result.err;
      EXPECT_FALSE(result.err.empty()) << fault;
      std::istringstream lines(result.err);
      // A scan that runs out of memory in the host's process ends as a
      // velmir program does, with its own line.
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("velmir-host: ") || line == "Abnormal program termination\r")
            << fault << ": " << line;
    }
  }

  std::map<std::string, long> counts() const {
    std::map<std::string, long> found;
    std::istringstream text(read_file(path("counts")));
    std::string kind;
    long count;
    while (text >> kind >> count) found[kind] = count;
    return found;
  }

  std::vector<std::string> left_behind() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path("tmp")))
      names.push_back(entry.path().string());
    return names;
  }

  // So that each fault is judged on what it alone left behind.
  void clear_tmp() const {
    for (const auto& entry : std::filesystem::directory_iterator(path("tmp"))) std::filesystem::remove_all(entry);
  }

  scratch_dir dir_;
};

// On both roads: velmir's own scanner in the host's process, and scanner
// programs, which the host starts.
TEST_F(HostFaults, EachFailingCallEndsCleanlyAndLeavesNothing) {
  const std::vector<std::string> roads[] = {{}, {"--scanner", VELMIR_BINARY}};
  for (const std::vector<std::string>& road : roads) {
    const program_result clean = run_host_on(road, "");
    ASSERT_EQ(clean.exit_status, 1) << clean.err;
    ASSERT_EQ(clean.err, "");
    ASSERT_NE(clean.out.find(path("c.c") + ":1:1: warning: strcpy("), std::string::npos) << clean.out;
    std::map<std::string, long> clean_counts = counts();
    std::vector<std::string> seen = {"open", "close", "mkdtemp", "mkdir"};
    if (!road.empty()) seen.insert(seen.end(), {"posix_spawn", "rename", "unlink"});
    for (const std::string& kind : seen)
      ASSERT_GT(clean_counts[kind], 0) << kind << ": the shim does not see these calls";

    for (const char* kind : call_kinds) {
      for (long n = 1; n <= clean_counts[kind]; ++n) {
        const std::string fault = std::string(kind) + ":" + std::to_string(n);
        expect_clean_or_reported(run_host_on(road, fault), clean, fault);
      }
    }
  }
}

// The capture's close can fail as the scanner ends badly: both are said.
TEST_F(HostFaults, ACaptureThatDoesNotCloseIsReportedBesideTheScannersEnd) {
  dir_.write("ends-badly.c", "exit 3\n");
  const std::vector<std::string> arguments = {"--scanner", FAKE_SCANNER, path("rules.ini"), path("ends-badly.c")};
  ASSERT_EQ(run_host("", arguments).err,
            "velmir-host: " + path("ends-badly.c") + ": the scanner ended with status 3\n");
  bool capture_close_failed = false;
  const long closes = counts().at("close");
  for (long n = 1; n <= closes; ++n) {
    const program_result result = run_host("close:" + std::to_string(n), arguments);
    if (result.err.find("cannot close the capture file") == std::string::npos) continue;
    capture_close_failed = true;
    EXPECT_NE(result.err.find("the scanner ended with status 3"), std::string::npos) << result.err;
    EXPECT_EQ(result.exit_status, 2);
  }
  EXPECT_TRUE(capture_close_failed) << "no failing close was reported as the capture's";
}

TEST_F(HostFaults, EachFailingAllocationEndsCleanlyAndLeavesNothing) {
#ifdef VELMIR_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by the shim; the normal build runs this sweep";
#endif
  const program_result clean = run_host_failing_allocation(0);
  ASSERT_EQ(clean.exit_status, 1) << clean.err;
  const long allocations = std::stol(read_file(path("alloc-count")));
  ASSERT_GT(allocations, 0) << "the shim does not see the host's allocations";
  // Every allocation of a short run would take minutes; a stride keeps the
  // sweep to some two hundred runs spread over the whole run.
  const long stride = std::max(1L, allocations / 200);
  for (long n = 1; n <= allocations; n += stride) {
    expect_clean_or_reported(run_host_failing_allocation(n), clean, "alloc:" + std::to_string(n));
  }
}

}  // namespace
}  // namespace velmir::test
