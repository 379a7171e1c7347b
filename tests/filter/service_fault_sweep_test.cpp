// Every host service failing in turn, and every read of a small capture
// failing in turn: RUN still returns 1, gives back what it obtained, and
// calls the host in the promised order. Driven as linked code and through
// the built shared library.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "expected_calls.h"
#include "fake_host.h"
#include "filter_drivers.h"
#include "host_interface.h"

namespace {

using velmir_test::fake_host;
using velmir_test::message_post;
using velmir_test::service;
using velmir_test::text_post;

using velmir_test::drivers;
using velmir_test::filter_driver;
using velmir_test::run_entry;

using namespace velmir_test::expected;

// A report line and a message, read in two refills.
const std::string capture = "=src/a.c~12~5~gets(,unbounded. Fix: fgets\r\nFile not found!\r\n";
const std::vector<std::size_t> capture_chunks = {30};
const std::vector<std::string> normal_run = joined({
    set_up,
    {read_capture, read_capture, message_post("gets(,unbounded. Fix: fgets", "src/a.c", 5, 12),
     text_post("File not found!"), read_capture},
    released,
});

struct service_fault {
  const char* name;
  service failing;
  std::vector<std::string> calls;
};
void PrintTo(const service_fault& fault, std::ostream* out) { *out << fault.name; }

// Where the filter looks at a result, the run takes another road; where it
// does not, the run goes on unchanged.
const service_fault service_faults[] = {
    {"RunProgram", service::run_program, normal_run},
    {"BeginOutput", service::begin_output, normal_run},
    {"OpenFile", service::open_file, {run_program, begin_output, open_capture, cannot_filter}},
    {"AllocBlock", service::alloc_block,
     {run_program, begin_output, open_capture, alloc_buffer, cannot_filter, close_capture,
      delete_capture}},
    {"LockBlock", service::lock_block,
     {run_program, begin_output, open_capture, alloc_buffer, lock_buffer, cannot_filter,
      free_buffer, close_capture, delete_capture}},
    {"ReadFile", service::read_file, joined({set_up, {read_capture, cannot_read}, released})},
    {"PostLocatedMessage", service::post_located_message, normal_run},
    {"PostText", service::post_text, normal_run},
    {"UnlockBlock", service::unlock_block, normal_run},
    {"FreeBlock", service::free_block, normal_run},
    {"CloseFile", service::close_file, normal_run},
    {"DeleteFile", service::delete_file, normal_run},
};

class ServiceFault : public ::testing::TestWithParam<std::tuple<filter_driver, service_fault>> {};

TEST_P(ServiceFault, GivesThePromisedRunAndReturnsOne) {
  const auto& [driver, fault] = GetParam();
  const velmir_test::entry_points entry = driver.entry();
  ASSERT_TRUE(entry.problem.empty()) << entry.problem;
  const run_entry run = entry.run;
  fake_host host;
  host.capture = capture;
  host.chunk_sizes = capture_chunks;
  host.fail(fault.failing);
  const filter_request request = {run_param1, run_param2, nullptr, host.services()};
  EXPECT_EQ(run(&request), 1);
  EXPECT_EQ(host.calls, fault.calls);
}

INSTANTIATE_TEST_SUITE_P(EachService, ServiceFault,
                         ::testing::Combine(::testing::ValuesIn(drivers),
                                            ::testing::ValuesIn(service_faults)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// "one\ntwo\nthree\n" in refills of 3 bytes takes six reads, the last one
// finding the end. When read N fails, the line being assembled still
// arrives, nothing after it, and then the notice.
struct read_fault {
  int failing_read;
  std::vector<std::string> posts;
};

const read_fault read_faults[] = {
    {0, {cannot_read}},
    {1, {text_post("one"), cannot_read}},
    {2, {text_post("one"), text_post("tw"), cannot_read}},
    {3, {text_post("one"), text_post("two"), text_post("t"), cannot_read}},
    {4, {text_post("one"), text_post("two"), text_post("thre"), cannot_read}},
    {5, {text_post("one"), text_post("two"), text_post("three"), cannot_read}},
    // There is no seventh read.
    {6, {text_post("one"), text_post("two"), text_post("three")}},
};

class ReadFault : public ::testing::TestWithParam<filter_driver> {};

TEST_P(ReadFault, EachReadFailingInTurnKeepsWhatCameBefore) {
  const velmir_test::entry_points entry = GetParam().entry();
  ASSERT_TRUE(entry.problem.empty()) << entry.problem;
  const run_entry run = entry.run;
  // Every way of failing: a negative count, or more than was asked for.
  for (int16_t result : {int16_t{-1}, int16_t{-32768}, int16_t{7001}, int16_t{32767}}) {
    for (const read_fault& fault : read_faults) {
      fake_host host;
      host.capture = "one\ntwo\nthree\n";
      host.chunk_sizes = std::vector<std::size_t>(6, 3);
      host.failing_read = fault.failing_read;
      host.failing_read_result = result;
      const filter_request request = {run_param1, run_param2, nullptr, host.services()};
      EXPECT_EQ(run(&request), 1);

      const std::string fault_name =
          "read " + std::to_string(fault.failing_read) + " fails with " + std::to_string(result);
      std::vector<std::string> posts;
      for (const std::string& call : host.calls) {
        if (call.starts_with("post_")) posts.push_back(call);
      }
      EXPECT_EQ(host.count("read_file"), std::min(fault.failing_read + 1, 6)) << fault_name;
      EXPECT_EQ(posts, fault.posts) << fault_name;
      // The buffer and the capture go back whatever happened.
      ASSERT_GE(host.calls.size(), set_up.size() + released.size()) << fault_name;
      EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + set_up.size()), set_up)
          << fault_name;
      EXPECT_EQ(std::vector<std::string>(host.calls.end() - released.size(), host.calls.end()), released)
          << fault_name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReadFault, ::testing::ValuesIn(drivers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
