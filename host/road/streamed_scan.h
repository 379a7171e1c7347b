// The scan of a large file whose capture the filter reads while it is
// written: its worker hands the stream over at its start, and tells its end
// here, which the host's thread waits for once the filter has read it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/capture/capture_stream.h"
#include "host/capture/capture_sink.h"
#include "host/road/in_process_end.h"
#include "host/road/scan_road.h"

namespace velmir::host {

class streamed_scan final : public scan_road::later_end {
 public:
  const std::shared_ptr<capture_stream> bytes = std::make_shared<capture_stream>(capture_memory_limit);

  // The worker's side, once, after the last byte.
  void end(const in_process_scan& scan);
  // The host's side: velmir's line for an abnormal end goes to standard
  // error here, in the host's order, not on the worker.
  scan_road::outcome wait() override;

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  in_process_scan scan_{};
};

}  // namespace velmir::host
