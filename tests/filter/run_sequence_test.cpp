// The whole run behind RUN with a host whose services work (their failures
// are in service_failure_test.cpp), driven twice: as code linked into this
// test and through the built shared library, loaded as a host would load it.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <functional>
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

const std::string scanner_output =
    "=src/a.c~12~5~strcpy: copies without bounds; use strlcpy\r\nFile not found!\r\n";
// The first read delivers both lines and the second finds the end, so two reads frame the posts.
const std::vector<std::string> scanner_output_run = joined({
    set_up,
    {read_capture, message_post("strcpy: copies without bounds; use strlcpy", "src/a.c", 5, 12),
     text_post("File not found!"), read_capture},
    released,
});

class RunTest : public ::testing::TestWithParam<filter_driver> {
 protected:
  void SetUp() override {
    entry = GetParam().entry();
    // A fatal failure in SetUp keeps the test body from running, so no test calls a null entry
    // point.
    ASSERT_TRUE(entry.problem.empty()) << entry.problem;
  }
  entry_points entry;
};

struct run_case {
  const char* name;
  std::function<void(fake_host&)> script;
  std::vector<std::string> calls;
};
void PrintTo(const run_case& test, std::ostream* out) { *out << test.name; }

class RunCaseTest : public ::testing::TestWithParam<std::tuple<filter_driver, run_case>> {
 protected:
  void SetUp() override {
    entry = std::get<0>(GetParam()).entry();
    ASSERT_TRUE(entry.problem.empty()) << entry.problem;
  }
  entry_points entry;
};

TEST_P(RunCaseTest, CallsTheHostInOrder) {
  const run_case& test = std::get<1>(GetParam());
  fake_host host;
  host.capture = scanner_output;
  // The script runs after the default capture is set, so a case may replace it, and before the
  // run, so that the host's settings are in place.
  test.script(host);
  const filter_request request = request_for(host);
  EXPECT_EQ(entry.run(&request), 1);
  EXPECT_EQ(host.calls, test.calls);
}

const std::string overlong_line = std::string(velmir::filter::line_limit + 7, 'o');

// In OpenReturningZeroIsValid handle 0 must travel on to read_file and close_file, since only a
// negative handle means failure. In SmallRefillsOfMixedLines the first 100 bytes hold the 22-byte
// report line and the start of the overlong one, which the second refill completes. The zero byte
// then ends the capture: "never" is not posted and no third read follows.
const run_case run_cases[] = {
    {"ScannerOutput", [](fake_host&) {}, scanner_output_run},
    {"EmptyCapture", [](fake_host& host) { host.capture = ""; },
     joined({set_up, {read_capture}, released})},
    {"OpenReturningZeroIsValid",
     [](fake_host& host) {
       host.capture = "one\n";
       host.capture_handle = 0;
     },
     joined({set_up,
             {read_capture_of(0), text_post("one"), read_capture_of(0)},
             {unlock_buffer, free_buffer, "close_file(0)", delete_capture}})},
    {"SmallRefillsOfMixedLines",
     [](fake_host& host) {
       // The zero byte is appended as a char, because a string built from a plain literal would
       // end at it.
       host.capture = std::string("=a.c~~3~~4~~text~more\n") + overlong_line + "\nnext\r\n" + '\0' +
                      "never\n";
       host.chunk_sizes = std::vector<std::size_t>(20, 100);
     },
     joined({set_up,
             {read_capture, message_post("text", "a.c", 4, 3), read_capture,
              text_post(overlong_cut), text_post("next")},
             released})},
};

INSTANTIATE_TEST_SUITE_P(
    Runs, RunCaseTest,
    ::testing::Combine(::testing::ValuesIn(drivers), ::testing::ValuesIn(run_cases)),
    [](const auto& info) {
      return driver_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST_P(RunTest, SecondRunCallsOnlyTheNewTable) {
  fake_host first;
  fake_host second;
  first.capture = "first\n";
  second.capture = scanner_output;
  const filter_request first_request = request_for(first);
  const filter_request second_request = request_for(second);
  ASSERT_EQ(entry.run(&first_request), 1);
  // Taken before the second run: a call through a table remembered from the first run would
  // lengthen first.calls.
  const std::vector<std::string> first_calls = first.calls;
  ASSERT_EQ(entry.run(&second_request), 1);
  EXPECT_EQ(first.calls, first_calls);
  EXPECT_EQ(second.calls, scanner_output_run);
}

TEST_P(RunTest, ReservedFieldHasNoEffect) {
  fake_host host;
  fake_host bystander;
  int junk = 0;
  // Reading through the second value would fault, and a call through the third would be recorded
  // by bystander.
  for (const void* reserved : {static_cast<const void*>(&junk), reinterpret_cast<const void*>(-1),
                               static_cast<const void*>(bystander.services())}) {
    // Each run deletes the capture, so it has to be set again for every pass.
    host.capture = scanner_output;
    host.calls.clear();
    filter_request request = request_for(host);
    request.reserved = const_cast<void*>(reserved);
    EXPECT_EQ(entry.run(&request), 1);
    EXPECT_EQ(host.calls, scanner_output_run);
  }
  EXPECT_TRUE(bystander.calls.empty());
}

// Places a copy of the value right in front of an inaccessible page, so
// that any read behind it faults.
template <typename T>
class guarded {
 public:
  // The copy ends exactly where the first page ends: with a 4096-byte page and a 216-byte value it
  // starts at offset 3880. T must be trivially copyable, as memcpy fills raw memory and no
  // destructor runs, and must fit in one page.
  explicit guarded(const T& value) {
    page_ = page_size();
    memory_ = two_pages(page_);
    // copy_ stays null here, so a test has to check get() before using it.
    if (memory_ == nullptr) return;
    copy_ = reinterpret_cast<T*>(static_cast<char*>(memory_) + page_ - sizeof(T));
    std::memcpy(static_cast<void*>(copy_), &value, sizeof(T));
  }
  ~guarded() {
    if (memory_ != nullptr) release(memory_, page_);
  }
  // A copy would release the same pages a second time.
  guarded(const guarded&) = delete;
  guarded& operator=(const guarded&) = delete;
  T* get() const { return copy_; }

 private:
  // Two pages, the second inaccessible; null when they cannot be had.
#ifdef _WIN32
  static std::size_t page_size() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
  }
  static void* two_pages(std::size_t page) {
    void* memory = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old;
    if (memory != nullptr) VirtualProtect(static_cast<char*>(memory) + page, page, PAGE_NOACCESS, &old);
    return memory;
  }
  // MEM_RELEASE requires a size of 0 and frees the entire reservation, so the page size goes
  // unused.
  static void release(void* memory, std::size_t) { VirtualFree(memory, 0, MEM_RELEASE); }
#else
  static std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  static void* two_pages(std::size_t page) {
    void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, not null; turning it into null lets the constructor
    // use one check on both platforms.
    if (memory == MAP_FAILED) return nullptr;
    mprotect(static_cast<char*>(memory) + page, page, PROT_NONE);
    return memory;
  }
  static void release(void* memory, std::size_t page) { munmap(memory, 2 * page); }
#endif

  std::size_t page_ = 0;
  void* memory_ = nullptr;
  T* copy_ = nullptr;
};

// Holding the array in a struct makes a whole table one value that guarded can copy, its last slot
// ending at the page boundary.
struct service_table {
  host_service slots[VELMIR_SERVICE_SLOTS];
};

TEST_P(RunTest, ReadsNothingBehindTheRequestOrTheTable) {
  fake_host host;
  host.capture = scanner_output;
  service_table table;
  std::memcpy(table.slots, host.services(), sizeof table.slots);
  const guarded<service_table> guarded_table(table);
  ASSERT_NE(guarded_table.get(), nullptr);
  // Request and table get separate guards, so an overrun of either one faults. The request points
  // into the guarded table, which is declared first and so outlives it.
  const guarded<filter_request> guarded_request(
      {run_param1, run_param2, nullptr, guarded_table.get()->slots});
  ASSERT_NE(guarded_request.get(), nullptr);
  EXPECT_EQ(entry.run(guarded_request.get()), 1);
  EXPECT_EQ(host.calls, scanner_output_run);
}

TEST_P(RunTest, CallsOnlyThroughItsCopyOfTheTable) {
  fake_host host;
  fake_host bystander;
  host.capture = scanner_output;
  service_table table;
  std::memcpy(table.slots, host.services(), sizeof table.slots);
  filter_request request = {run_param1, run_param2, nullptr, table.slots};
  // Once RUN has started, the request and the table are the host's again.
  host.while_running = [&] {
    // Both routes back to the host are redirected while the scanner runs: the slots are
    // overwritten in place and the request names another table. A later call through either would
    // reach bystander, and host.calls would come up short.
    std::memcpy(table.slots, bystander.services(), sizeof table.slots);
    request.services = bystander.services();
  };
  EXPECT_EQ(entry.run(&request), 1);
  EXPECT_EQ(host.calls, scanner_output_run);
  EXPECT_TRUE(bystander.calls.empty());
}

TEST_P(RunTest, RequestWithoutTableCallsNothing) {
  // With no table there is no host to record anything, so the return value of 1 is all that is
  // checked, for a null request too.
  const filter_request no_table = {run_param1, run_param2, nullptr, nullptr};
  EXPECT_EQ(entry.run(&no_table), 1);
  EXPECT_EQ(entry.run(nullptr), 1);
}

// A host calls WEP when it unloads the library, which may be between runs:
// WEP calls no service, and the next run is whole.
TEST_P(RunTest, WepCallsNoServiceAndLeavesTheNextRunWhole) {
  fake_host host;
  host.capture = scanner_output;
  const filter_request request = request_for(host);
  ASSERT_EQ(entry.run(&request), 1);
  host.calls.clear();
  for (int16_t exit_type : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}})
    EXPECT_EQ(entry.wep(exit_type), 1) << "exit type " << exit_type;
  EXPECT_TRUE(host.calls.empty());
  // The first run deleted the capture; without a new one the next run would have nothing to open.
  host.capture = scanner_output;
  EXPECT_EQ(entry.run(&request), 1);
  EXPECT_EQ(host.calls, scanner_output_run);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RunTest, ::testing::ValuesIn(drivers),
                         [](const auto& info) { return driver_name(info.param); });

}  // namespace
}  // namespace velmir::test
