// Host services failing, each case with what the run must then do: RUN
// still returns 1, calls the host in the promised order, gives back what it
// obtained, and leaves nothing behind that changes the next run. Driven as
// linked code and through the built shared library.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "expected_calls.h"
#include "fake_host.h"
#include "filter_drivers.h"
#include "host_interface.h"

namespace velmir::test {
namespace {

using namespace expected;

// A report line and a message, read in two refills.
const std::string report_capture =
    "=src/a.c~12~5~gets(,unbounded. Fix: fgets\r\nFile not found!\r\n";
const std::vector<std::size_t> report_chunks = {30};
const std::vector<std::string> report_run = joined({
    set_up,
    {read_capture, read_capture, message_post("gets(,unbounded. Fix: fgets", "src/a.c", 5, 12),
     text_post("File not found!"), read_capture},
    released,
});

const std::string overlong_capture = std::string(velmir::filter::line_limit + 67, 'o') + "\nnext\n";

// A run that gets its buffer, does the given reading and posting, and gives
// everything back.
std::vector<std::string> run_reading(const std::vector<std::string>& reading) {
  return joined({set_up, reading, released});
}

// Every way a read can fail to give a byte count: a negative one, or more
// than it asked for.
const int16_t failed_read_results[] = {-1, -32768, velmir::filter::capture_read_size + 1, 32767};

struct failure_case {
  const char* name;
  // These services report failure from the start.
  std::vector<service> failing = {};
  // This read (counted from 0) fails, once in each of the ways a read fails.
  std::optional<int> failing_read = std::nullopt;
  std::string capture = report_capture;
  std::vector<std::size_t> chunk_sizes = report_chunks;
  int16_t capture_handle = 5;
  std::vector<std::string> calls;
};
void PrintTo(const failure_case& test, std::ostream* out) { *out << test.name; }

// Three lines in refills of 3 bytes take six reads, the last one finding
// the end: [one][\ntw][o\nt][hre][e\n][]. The case where the given read
// fails, and the reading and posting the run must then do.
failure_case three_lines_failing_at(const char* name, int failing_read,
                                    const std::vector<std::string>& reading) {
  return {.name = name,
          .failing_read = failing_read,
          .capture = "one\ntwo\nthree\n",
          .chunk_sizes = std::vector<std::size_t>(6, 3),
          .calls = run_reading(reading)};
}
const std::vector<std::string> first_two_lines = {read_capture, read_capture, text_post("one"),
                                                  read_capture, text_post("two")};

const failure_case failure_cases[] = {
    // Where the filter does not look at a result, the run goes on unchanged.
    {.name = "RunProgram", .failing = {service::run_program}, .calls = report_run},
    {.name = "PostLocatedMessage", .failing = {service::post_located_message}, .calls = report_run},
    {.name = "PostText", .failing = {service::post_text}, .calls = report_run},
    {.name = "UnlockBlock", .failing = {service::unlock_block}, .calls = report_run},
    {.name = "FreeBlock", .failing = {service::free_block}, .calls = report_run},
    {.name = "CloseFile", .failing = {service::close_file}, .calls = report_run},
    {.name = "DeleteFile", .failing = {service::delete_file}, .calls = report_run},
    {.name = "AllIgnoredResultsAtOnce",
     .failing = {service::run_program, service::post_located_message, service::post_text,
                 service::unlock_block, service::free_block, service::close_file,
                 service::delete_file},
     .calls = report_run},

    // No capture: the user is told, and there is nothing to give back.
    {.name = "OpenFile",
     .failing = {service::open_file},
     .calls = {run_program, begin_output, open_capture, cannot_filter}},
    {.name = "OpenFileGivesMostNegativeHandle",
     .capture_handle = -32768,
     .calls = {run_program, begin_output, open_capture, cannot_filter}},

    // No buffer: nothing is read, and what was obtained goes back.
    {.name = "AllocBlock",
     .failing = {service::alloc_block},
     .calls = {run_program, begin_output, open_capture, alloc_buffer, cannot_filter, close_capture,
               delete_capture}},
    {.name = "LockBlock",
     .failing = {service::lock_block},
     .calls = {run_program, begin_output, open_capture, alloc_buffer, lock_buffer, cannot_filter,
               free_buffer, close_capture, delete_capture}},

    // A failed read ends the capture like its end: the line being assembled
    // still comes, the garbage in the buffer never does, the host is not
    // asked to read again, and the user is told.
    three_lines_failing_at("FirstRead", 0, {read_capture, cannot_read}),
    three_lines_failing_at("ReadBeforeTheFirstLineEnd", 1,
                           {read_capture, read_capture, text_post("one"), cannot_read}),
    three_lines_failing_at("ReadInTheMiddleOfALine", 2,
                           {read_capture, read_capture, text_post("one"), read_capture,
                            text_post("tw"), cannot_read}),
    three_lines_failing_at("ReadAfterTheFirstCharacterOfALine", 3,
                           joined({first_two_lines, {read_capture, text_post("t"), cannot_read}})),
    three_lines_failing_at(
        "ReadBeforeTheLastLineEnd", 4,
        joined({first_two_lines, {read_capture, read_capture, text_post("thre"), cannot_read}})),
    three_lines_failing_at("ReadAtALineStart", 5,
                           joined({first_two_lines, {read_capture, read_capture, text_post("three"),
                                                     read_capture, cannot_read}})),
    {.name = "ReadInsideAnOverlongLine",
     .failing_read = 1,
     .capture = overlong_capture,
     .chunk_sizes = {140},
     .calls = run_reading({read_capture, read_capture, text_post(overlong_cut), cannot_read})},
    // The read that finds the end is the last one asked for.
    three_lines_failing_at("NoReadAfterTheEnd", 6,
                           joined({first_two_lines, {read_capture, read_capture, text_post("three"),
                                                     read_capture}})),
};

class ServiceFailure : public ::testing::TestWithParam<std::tuple<filter_driver, failure_case>> {
 protected:
  void SetUp() override {
    entry = std::get<0>(GetParam()).entry();
    ASSERT_TRUE(entry.problem.empty()) << entry.problem;
  }

  void expect_promised_runs(const failure_case& test, int16_t failed_read_result) {
    fake_host host;
    host.capture = test.capture;
    host.chunk_sizes = test.chunk_sizes;
    host.capture_handle = test.capture_handle;
    for (service failing : test.failing) host.fail(failing);
    host.failing_read = test.failing_read;
    host.failing_read_result = failed_read_result;
    const filter_request request = request_for(host);
    EXPECT_EQ(entry.run(&request), 1);
    EXPECT_EQ(host.calls, test.calls);

    fake_host healthy;
    healthy.capture = report_capture;
    healthy.chunk_sizes = report_chunks;
    const filter_request next_request = request_for(healthy);
    EXPECT_EQ(entry.run(&next_request), 1);
    EXPECT_EQ(healthy.calls, report_run) << "the next run, with a healthy host";
  }

  entry_points entry;
};

TEST_P(ServiceFailure, GivesThePromisedRunAndLeavesTheNextOneAlone) {
  const failure_case& test = std::get<1>(GetParam());
  if (!test.failing_read) {
    expect_promised_runs(test, -1);
    return;
  }
  for (int16_t result : failed_read_results) {
    SCOPED_TRACE("the failed read returns " + std::to_string(result));
    expect_promised_runs(test, result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceFailure,
    ::testing::Combine(::testing::ValuesIn(drivers), ::testing::ValuesIn(failure_cases)),
    [](const auto& info) {
      return driver_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace velmir::test
