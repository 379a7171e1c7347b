// How a scan ended, whether a scanner program ran it or the host itself.
#pragma once

#include "host/error/host_error.h"

namespace velmir::host {

struct scanner_end {
  int status = 0;       // the exit status, or 128 plus the signal that ended it
  host_status problem;  // set when the scanner did not end as it should
};

// Reads an exit status: 0, or 1 after a message of its own; anything else
// is a problem the host reports.
scanner_end read_exit_status(int status);

}  // namespace velmir::host
