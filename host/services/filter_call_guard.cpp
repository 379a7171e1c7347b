#include "host/services/filter_call_guard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/process/interrupt_guard.h"

namespace velmir::host {
namespace {

constexpr int exit_trouble = 2;

// What the filter is doing in this thread's call in progress, or null
// between calls: the exit handlers run on the thread that ends the process.
thread_local const char* call_in_progress = nullptr;

// Taken by the first thread whose filter ends the process.
std::atomic_flag ending = ATOMIC_FLAG_INIT;

void end_of_process() {
  if (call_in_progress == nullptr) return;
  // Another instance ends the process at the same time: that one says so.
  if (ending.test_and_set())
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  interrupt_guard::clean_up_for_good();
  std::fprintf(stderr, "velmir-host: the filter ended the process %s\n", call_in_progress);
  std::_Exit(exit_trouble);
}

}  // namespace

// Once for each instance loaded: a thread that calls exit while another
// runs the handlers finds those not yet run, and one of them must be its own.
bool filter_call_guard::install() { return std::atexit(end_of_process) == 0; }

filter_call_guard::filter_call_guard(const char* during) { call_in_progress = during; }

filter_call_guard::~filter_call_guard() { call_in_progress = nullptr; }

}  // namespace velmir::host
