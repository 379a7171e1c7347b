// The services that the filter library calls, as plain C functions in the
// 27 slots of its services table. They reach the host's state through one
// host context per process; the filter is not reentrant, so neither is this.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "filter/host_interface.h"
#include "host/block_table.h"
#include "host/file_table.h"
#include "host/run_messages.h"

namespace velmir::host {

class scan_pipeline;

struct host_context {
  std::string drive_c;             // the host directory that drive C: maps to
  scan_pipeline* pipeline = nullptr;
  std::size_t current_run = 0;     // index of the source file of the RUN in progress
  file_table files;
  block_table blocks;
  run_messages run;                // what the RUN in progress posted
  std::vector<std::string> errors; // host errors of the RUN in progress, in order
  bool stop = false;               // no further RUN: the scanner cannot start
  bool out_of_memory = false;      // a service of the RUN in progress could not allocate
};

// The context that the services use from now on; null detaches them.
void attach_host_context(host_context* context);

using service_table = std::array<host_service, VELMIR_SERVICE_SLOTS>;

// The real services in the slots the filter calls, traps in all others.
// run_param1 of a request must be the index of the run's source file and
// run_param2 the host context's pipeline, both as given by make_request.
const service_table& host_services();

filter_request make_request(const host_context& context, std::size_t index);

}  // namespace velmir::host
