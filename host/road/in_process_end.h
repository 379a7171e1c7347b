// The end of a scan by velmir's own scanner in the host's process, told as
// the end of a velmir program would be: the line it writes on standard
// error when it ends abnormally, then its exit status.
#pragma once

#include "host/road/scanner_end.h"
#include "scanner/rule_run.h"

namespace velmir::host {

struct in_process_scan {
  velmir::scan_result result;
  bool capture_out_of_memory = false;  // the capture itself could not grow
  int close_error = 0;                 // the capture file did not close
};

// Writes velmir's line for an abnormal end to standard error, and gives
// the exit status with the host's problem for it.
scanner_end end_of(const in_process_scan& scan);

}  // namespace velmir::host
