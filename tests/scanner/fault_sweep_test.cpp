// Makes each read, write, close and allocation of a small run fail in turn
// and checks that the run ends the way it promises, never with a crash.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

// A first run without a fault leaves the expected output and, for each kind of call, how often it
// was made. The tests then run the program anew for each number from 1 to that count, failing one
// call at a time.
class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    rules_ = dir_.write("rules.ini", rule_file_with_apis("Foo=1;foo;fix\nBar=1;bar\n"));
    source_ = dir_.write("a.c", "Foo Bar\n\nBar(Foo)\n");
    // This run has to come before the counts are read, since the program is handed the path of
    // that file. Later runs get the same path, but counts_ keeps the clean run's numbers.
    clean_ = run_with("");
    ASSERT_EQ(clean_.exit_status, 0);
    ASSERT_FALSE(clean_.out.empty());
    std::istringstream counts(read_file(dir_ / "counts"));
    std::string kind;
    long count;
    while (counts >> kind >> count) counts_[kind] = count;
  }

  program_result run_with(const std::string& fault) {
    return run_program({VELMIR_FAULTY_BINARY, rules_, source_},
                       {.env = {"VELMIR_FAULT=" + fault, "VELMIR_FAULT_COUNTS=" + dir_ / "counts"}});
  }

  // Every report line of `out` up to `tail` is one of the clean run's, in order.
  void expect_clean_prefix_then(const program_result& result, const std::string& tail, const std::string& fault) {
    // Without this check a shorter output would make the subtraction below wrap around.
    ASSERT_GE(result.out.size(), tail.size()) << fault;
    std::string head = result.out.substr(0, result.out.size() - tail.size());
    EXPECT_EQ(result.out.substr(head.size()), tail) << fault;
    // An empty head passes too: a run may fail before it has written a single report line.
    EXPECT_EQ(clean_.out.substr(0, head.size()), head) << fault;
  }

  scratch_dir dir_;
  std::string rules_, source_;
  program_result clean_;
  std::map<std::string, long> counts_;
};

TEST_F(FaultSweep, EachFailedReadEndsTheLoadOrTheScan) {
  // A kind missing from the counts reads as 0, and the loop would then pass without one run.
  ASSERT_GE(counts_["read"], 2);
  for (long n = 1; n <= counts_["read"]; ++n) {
    std::string fault = "read:" + std::to_string(n);
    program_result result = run_with(fault);
    // Status 1 shows that the fault struck the loading of the rules. Otherwise it struck the
    // source, which keeps status 0 and ends the report with a message.
    if (result.exit_status == 1) {
      EXPECT_EQ(result.out, "Error Loading VELMIR.INI. Tried " + rules_ + ".\r\n") << fault;
    } else {
      EXPECT_EQ(result.exit_status, 0) << fault;
      expect_clean_prefix_then(result, "Error processing the file!\r\n", fault);
    }
    EXPECT_EQ(result.err, "") << fault;
  }
}

TEST_F(FaultSweep, EachFailedOpenGivesItsFilesMessage) {
  // Exactly two, so that open:1 is the rule file and open:2 the source.
  ASSERT_EQ(counts_["open"], 2);
  EXPECT_EQ(run_with("open:1").out, "Error Loading VELMIR.INI. Tried " + rules_ + ".\r\n");
  program_result source_failed = run_with("open:2");
  EXPECT_EQ(source_failed.out, "File not found!\r\nError processing the file!\r\n");
  EXPECT_EQ(source_failed.exit_status, 0);
}

TEST_F(FaultSweep, EachFailedWriteOrCloseOfTheOutputEndsWithStatus3) {
  for (const char* kind : {"write", "close"}) {
    for (long n = 1; n <= counts_[kind]; ++n) {
      std::string fault = kind + (":" + std::to_string(n));
      program_result result = run_with(fault);
      // The last close is the output's and those before it are inputs': of three closes, 1 and 2
      // must change nothing and 3 must give status 3.
      bool closes_input = std::string(kind) == "close" && n < counts_[kind];
      if (closes_input) {
        // The input was read whole; nothing is lost when its close fails.
        EXPECT_EQ(result.out, clean_.out) << fault;
        EXPECT_EQ(result.exit_status, 0) << fault;
      } else {
        EXPECT_EQ(result.exit_status, 3) << fault;
        EXPECT_TRUE(result.err.starts_with("velmir: cannot write to standard output: ")) << fault;
        // The first newline is also the last byte, so the message is a single line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << fault;
      }
    }
  }
}

TEST_F(FaultSweep, EachFailedAllocationEndsAbnormally) {
  ASSERT_GT(counts_["alloc"], 0);
  for (long n = 1; n <= counts_["alloc"]; ++n) {
    std::string fault = "alloc:" + std::to_string(n);
    program_result result = run_with(fault);
    EXPECT_EQ(result.exit_status, 3) << fault;
    // A failed write ends with status 3 as well; this message tells the two apart.
    EXPECT_EQ(result.err, "Abnormal program termination\r\n") << fault;
    // With no tail, whatever reached the output must be the beginning of the clean report.
    expect_clean_prefix_then(result, "", fault);
  }
}

}  // namespace
}  // namespace velmir::test
