// A filter that ends the process from inside one of its calls (exit in RUN)
// would skip the host's cleanup and end with the filter's status, often 0.
// While a guarded call is in progress, an exit handler ends the scanners,
// removes the private directory, says what happened and ends with status 2.
#pragma once

namespace velmir::host {

class filter_call_guard {
 public:
  // Sets up an exit handler, once for each instance of the filter, before
  // any guarded call; false when that failed (for want of memory).
  static bool install();

  // during: what the filter is doing, for the message ("during a run").
  explicit filter_call_guard(const char* during);
  ~filter_call_guard();
  filter_call_guard(const filter_call_guard&) = delete;
  filter_call_guard& operator=(const filter_call_guard&) = delete;
};

}  // namespace velmir::host
