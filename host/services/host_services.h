// host/services/: the third stage, the filter's side of the plug-in
// interface: the loaded library, its service slots, the file and memory
// tables behind them, and the messages it posts.
//
// The services that the filter library calls, as plain C functions in the
// 27 slots of its services table. They reach the host's state through the
// host context of the calling thread: the filter is not reentrant, so each
// instance of it runs on a thread of its own with a context of its own.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filter/host_interface.h"
#include "host/services/block_table.h"
#include "common/capture_positions.h"
#include "host/services/file_table.h"
#include "host/error/host_error.h"
#include "host/capture/memory_captures.h"
#include "host/road/scan_road.h"
#include "host/services/posted_message.h"

namespace velmir::host {


struct host_context {
  std::string drive_c;             // the host directory that drive C: maps to
  scan_road* road = nullptr;
  std::size_t current_run = 0;     // index of the source file of the RUN in progress
  std::string source;              // that file, as given or found by the walk
  // Takes each message of the RUN in progress the moment it is posted.
  std::function<void(const posted_message&)> deliver;
  memory_captures captures;        // the captures of the in-process road, by host path
  file_table files;
  block_table blocks;
  std::string capture_path;        // where run_program put the capture of this RUN
  int16_t capture_handle = -1;     // the filter's handle of that capture while it is open
  common::capture_positions positions;     // the report lines of the capture as served
  // The end of a scan whose capture was handed over while it went on, to
  // be told once the filter has read it.
  std::shared_ptr<scan_road::later_end> later_end;
  std::vector<host_error> errors;  // host errors of the RUN in progress, in order
  bool stop = false;               // no further RUN: the scanner cannot start
  bool out_of_memory = false;      // a service of the RUN in progress could not allocate
};

// What one RUN leaves behind must go back; that it was left is an error of
// the run.
void reclaim_leftovers(host_context& context);

// Attaches a context to the services called from this thread for as long as it lives, so that no
// way out of a run, a throw included, leaves them with a dead one. Without
// a context, every service gives its failure result.
class host_context_scope {
 public:
  explicit host_context_scope(host_context& context);
  ~host_context_scope();
  host_context_scope(const host_context_scope&) = delete;
  host_context_scope& operator=(const host_context_scope&) = delete;
};

using service_table = std::array<host_service, VELMIR_SERVICE_SLOTS>;

// The real services in the slots the filter calls, traps in all others.
// run_param1 of a request must be the index of the run's source file and
// run_param2 the host context's road, both as given by make_request.
const service_table& host_services();

filter_request make_request(const host_context& context, std::size_t index);

}  // namespace velmir::host
