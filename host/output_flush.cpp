/*
 * Flushes the standard streams and reports a failed write; testing ferror as well catches an error
 * from an earlier write that this fflush would not repeat.
 */
#include "host/output_flush.h"

#include <cstdio>

namespace velmir::host {

host_status flush_standard_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return errno_error("cannot write the output");
  return std::nullopt;
}

host_status flush_both_outputs() {
  if (host_status why = flush_standard_output()) return why;
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return errno_error("cannot write to standard error");
  return std::nullopt;
}

}  // namespace velmir::host
