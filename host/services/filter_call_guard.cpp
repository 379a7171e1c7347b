#include "host/services/filter_call_guard.h"

#include <cstdio>
#include <cstdlib>

#include "host/process/interrupt_guard.h"

namespace velmir::host {
namespace {

constexpr int exit_trouble = 2;

// What the filter is doing in the call in progress, or null between calls.
const char* call_in_progress = nullptr;

void end_of_process() {
  if (call_in_progress == nullptr) return;
  interrupt_guard::clean_up_for_good();
  std::fprintf(stderr, "velmir-host: the filter ended the process %s\n", call_in_progress);
  std::_Exit(exit_trouble);
}

}  // namespace

bool filter_call_guard::install() {
  static const bool installed = std::atexit(end_of_process) == 0;
  return installed;
}

filter_call_guard::filter_call_guard(const char* during) { call_in_progress = during; }

filter_call_guard::~filter_call_guard() { call_in_progress = nullptr; }

}  // namespace velmir::host
