/*
 * Passes a scan's end from its worker to the waiting host thread. The result and done_ change
 * together under lock_, and wait tests done_, so an end told before the wait begins is not missed.
 */
#include "host/road/streamed_scan.h"

namespace velmir::host {

void streamed_scan::end(const in_process_scan& scan) {
  bytes->end();
  {
    const std::lock_guard<std::mutex> locked(lock_);
    scan_ = scan;
    done_ = true;
  }
  ended_.notify_all();
}

scan_road::outcome streamed_scan::wait() {
  bytes->let_go();
  std::unique_lock<std::mutex> locked(lock_);
  ended_.wait(locked, [this] { return done_; });
  const scanner_end end = end_of(scan_);
  return {static_cast<int16_t>(end.status), end.problem, false};
}

}  // namespace velmir::host
