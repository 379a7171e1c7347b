#include "host/output_flush.h"

#include <cerrno>
#include <cstdio>

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// A reader that went away (`| head`) asked for no more: that ends the run
// quietly, as it ends grep; any other failed write is an error.
host_error write_failure(const char* what) {
  const int error = errno;
  if (error == EPIPE) interrupt_guard::end_for_lost_reader();
  return errno_error(what, error);
}

constexpr std::size_t output_buffer_size = 256 * 1024;

// A stream the host cannot look at counts as shared: its order is kept.
bool outputs_share_a_file() {
  platform::file_facts out;
  platform::file_facts err;
  if (platform::look_at_open(fileno(stdout), out) || platform::look_at_open(fileno(stderr), err)) return true;
  return out.identity == err.identity;
}

}  // namespace

void buffer_standard_output() {
  if (!platform::is_terminal(stdout)) std::setvbuf(stdout, nullptr, _IOFBF, output_buffer_size);
}

host_status flush_standard_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return write_failure("cannot write the output");
  return std::nullopt;
}

host_status flush_both_outputs() {
  if (host_status why = flush_standard_output()) return why;
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return write_failure("cannot write to standard error");
  return std::nullopt;
}

file_output_pace::file_output_pace()
    : flush_each_file_(platform::is_terminal(stdout) || outputs_share_a_file()) {}

host_status file_output_pace::file_done() const {
  // A failed write tried again says why it failed.
  if (flush_each_file_ || std::ferror(stdout) || std::ferror(stderr)) return flush_both_outputs();
  return std::nullopt;
}

}  // namespace velmir::host
