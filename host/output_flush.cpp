#include "host/output_flush.h"

#include <cerrno>
#include <cstdio>

#include "host/process/interrupt_guard.h"

namespace velmir::host {
namespace {

// A reader that went away (`| head`) asked for no more: that ends the run
// quietly, as it ends grep; any other failed write is an error.
host_error write_failure(const char* what) {
  const int error = errno;
  if (error == EPIPE) interrupt_guard::end_for_lost_reader();
  return errno_error(what, error);
}

}  // namespace

host_status flush_standard_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return write_failure("cannot write the output");
  return std::nullopt;
}

host_status flush_both_outputs() {
  if (host_status why = flush_standard_output()) return why;
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return write_failure("cannot write to standard error");
  return std::nullopt;
}

}  // namespace velmir::host
