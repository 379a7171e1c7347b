// Each allocation of a load or a scan made to fail in turn: memory that runs
// out ends that one load or scan with an error value, never the process, and
// the same run scans on as if nothing had happened.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "scanner/rule_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

// Counts the allocations of `step`, failing the `fail_at`-th (none for 0);
// returns how many there were.
template <class Step>
long with_failing_allocation(long fail_at, Step&& step) {
  allocation_faults.fail_at = fail_at;
  allocation_faults.seen = 0;
  allocation_faults.counting = true;
  step();
  allocation_faults.counting = false;
  return allocation_faults.seen;
}

class RuleRunMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    rules_ = dir_.write("rules.ini", velmir::test::rule_file_with_apis("Foo=1;foo;fix\nQux=1;qux\n"));
    source_ = dir_.write("a.c", source_text_);
  }

  std::string scan(const velmir::rule_run& run, const velmir::source& from, velmir::scan_result& result,
                   const velmir::scan_options& options = {}) {
    std::string out;
    velmir::memory_sink sink(out);
    result = run.scan(from, sink, options);
    return out;
  }

  const std::string source_text_ = "Foo Qux\r\n\r\nQux(Foo)\n";
  // Large enough that the scan takes the Vectorscan engine, whose match
  // callback allocates inside the library.
  const std::string large_text_ = [] {
    std::string text;
    for (int line = 0; line < 120000; ++line) text += line % 5000 == 0 ? "Foo Qux Foo Qux\n" : std::string(60, 'x') + "\n";
    return text;
  }();
  velmir::test::scratch_dir dir_;
  std::string rules_, source_;
};

// A scan with failing allocation `n` either gave every byte, or ended
// abnormally with only the bytes before the failure; memory that ran out in
// the sink itself is a failed write.
void expect_whole_or_cut_short(const std::string& out, const std::string& clean, const velmir::scan_result& result,
                               long n) {
  if (result.outcome == velmir::scan_outcome::completed) {
    EXPECT_EQ(out, clean) << n;
    return;
  }
  EXPECT_EQ(result.exit_status, velmir::exit_abnormal) << n;
  if (result.outcome == velmir::scan_outcome::write_failed) {
    EXPECT_EQ(result.write_error, ENOMEM) << n;
  } else {
    EXPECT_EQ(result.outcome, velmir::scan_outcome::out_of_memory) << n;
  }
  EXPECT_EQ(clean.substr(0, out.size()), out) << n;
}

TEST_F(RuleRunMemory, EachFailedAllocationOfAScanEndsThatScanOnly) {
  std::vector<velmir::source> sources = {velmir::source::file(source_.c_str()),
                                         velmir::source::in_memory(source_.c_str(), source_text_)};
#ifndef VELMIR_SANITIZED
  // Under the sanitizers, a failed allocation inside Vectorscan's compiler
  // trips their check of how the library frees its memory.
  sources.push_back(velmir::source::in_memory(source_.c_str(), large_text_));
#endif
  for (const velmir::source& from : sources) {
    velmir::scan_result result{};
    std::string clean;
    // A fresh run each time, so that its engine is built within the scan.
    const velmir::rule_run first = velmir::rule_run::load(rules_.c_str());
    const long allocations = with_failing_allocation(0, [&] { clean = scan(first, from, result); });
    ASSERT_EQ(result.outcome, velmir::scan_outcome::completed);
    ASSERT_FALSE(clean.empty());
    for (long n = 1; n <= allocations; ++n) {
      const velmir::rule_run run = velmir::rule_run::load(rules_.c_str());
      ASSERT_TRUE(run.loaded());
      std::string out;
      with_failing_allocation(n, [&] { out = scan(run, from, result); });
      // Where another engine took over from one that could not be built,
      // the scan still gives every byte.
      expect_whole_or_cut_short(out, clean, result, n);
      EXPECT_EQ(scan(run, from, result), clean) << n;
      EXPECT_EQ(result.outcome, velmir::scan_outcome::completed) << n;
    }
  }
}

// Split among threads, a scan gives the bytes of the pieces before the one
// that ran out of memory and ends there, whichever thread it was on.
TEST_F(RuleRunMemory, EachFailedAllocationOfASplitScanEndsItWithTheBytesBefore) {
  std::string text;
  for (int line = 0; line < 200; ++line) text += line % 7 == 0 ? "Foo Qux\r\n" : "x Foo\n";
  const std::string path = dir_.write("split.c", text);
  const velmir::scan_options split{3, 0, 256, 128};
  const velmir::rule_run run = velmir::rule_run::load(rules_.c_str());
  for (const velmir::source& from : {velmir::source::file(path.c_str()), velmir::source::in_memory("split.c", text)}) {
    velmir::scan_result result{};
    const std::string clean = scan(run, from, result);
    ASSERT_EQ(result.outcome, velmir::scan_outcome::completed);
    // The threads' allocations vary from run to run: the count is a guide.
    const long allocations = with_failing_allocation(0, [&] { scan(run, from, result, split); });
    for (long n = 1; n <= allocations; ++n) {
      std::string out;
      with_failing_allocation(n, [&] { out = scan(run, from, result, split); });
      expect_whole_or_cut_short(out, clean, result, n);
    }
    EXPECT_EQ(scan(run, from, result, split), clean);
  }
}

TEST_F(RuleRunMemory, EachFailedAllocationOfTheLoadEndsEveryScanAbnormally) {
  const long allocations = with_failing_allocation(0, [&] { velmir::rule_run::load(rules_.c_str()); });
  ASSERT_GT(allocations, 0);
  for (long n = 1; n <= allocations; ++n) {
    std::optional<velmir::rule_run> run;
    with_failing_allocation(n, [&] { run.emplace(velmir::rule_run::load(rules_.c_str())); });
    EXPECT_FALSE(run->loaded()) << n;
    velmir::scan_result result{};
    EXPECT_EQ(scan(*run, velmir::source::file(source_.c_str()), result), "") << n;
    EXPECT_EQ(result.outcome, velmir::scan_outcome::out_of_memory) << n;
    EXPECT_EQ(result.exit_status, velmir::exit_abnormal) << n;
  }
}

}  // namespace
}  // namespace velmir::test
