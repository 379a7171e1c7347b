// One run of the scanner: started without a shell, standard output into a
// file, standard error shared with the host. One implementation file per
// platform (scanner_process.cpp for POSIX systems,
// windows_scanner_process.cpp, which starts it with CreateProcessW).
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "host/error/host_error.h"
#include "host/road/scanner_end.h"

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

// Whether a scanner started with argument gets it whole: always on POSIX
// systems; on Windows only where the active code page, in which its main
// takes its arguments, can spell it.
bool scanner_takes_whole(const std::string& argument);

// Waits for the scanner to end, through any signal that breaks into the
// wait; gives its wait status.
result<int> wait_status_of(pid_t scanner);

// Reads a wait status. The scanner ends with 0, or with 1 after a message
// of its own; anything else is a problem the host reports.
scanner_end read_wait_status(int wait_status);
// Whether the wait status tells of an end by a signal (never on Windows).
bool ended_by_signal(int wait_status);

// Whether the scanner has ended, leaving it for wait_status_of; an error
// counts as ended, so that waiting for it reports the error.
bool has_ended(pid_t scanner);
// Ends it at once; wait_status_of still has to be asked.
void kill_scanner(pid_t scanner);

// While it lives, wait_for_a_scanner_to_end can wait for the ends of the
// scanners started (on POSIX systems it blocks SIGCHLD in the calling
// thread, and gives back the signal mask it found).
class scanner_end_watch {
 public:
  scanner_end_watch();
  ~scanner_end_watch();
  scanner_end_watch(const scanner_end_watch&) = delete;
  scanner_end_watch& operator=(const scanner_end_watch&) = delete;

  // Waits for the next end of any scanner, or a while: the caller looks
  // again with has_ended in any case.
  void wait_for_a_scanner_to_end() const;

 private:
  struct saved_state;
  std::unique_ptr<saved_state> saved_;
};

}  // namespace velmir::host
