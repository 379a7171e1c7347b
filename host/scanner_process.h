// One run of the scanner: started without a shell, standard output into a
// file, standard error shared with the host.
#pragma once

#include <string>
#include <sys/types.h>

#include "host/host_error.h"
#include "host/scanner_end.h"

namespace velmir::host {

struct started_scanner {
  pid_t pid = -1;     // set when it started
  host_status error;  // why it could not start
  bool temporary_failure = false;  // out of processes for now: may start later
};

// Starts scanner with exactly the arguments rules and source, its standard
// output going to output_fd. The caller keeps output_fd and closes it.
started_scanner start_scanner(const std::string& scanner, const std::string& rules,
                              const std::string& source, int output_fd);

// Waits for the scanner to end, through any signal that breaks into the
// wait; gives its wait status.
result<int> wait_status_of(pid_t scanner);

// Reads a wait status. The scanner ends with 0, or with 1 after a message
// of its own; anything else is a problem the host reports.
scanner_end read_wait_status(int wait_status);

}  // namespace velmir::host
