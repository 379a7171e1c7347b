// One invocation of the host: every source file through scanner, capture
// and filter, and the posted messages out in the chosen form.
#pragma once

#include <string>

#include "host/options/command_line.h"

namespace velmir::host {

// Returns the exit status: 0 no hit left after the hit gate and no plain
// text, 1 hits only, 2 a plain text, a host error, a baseline that could not
// be read or written, or a run that could not start. options names the
// scanner and the filter library.
int run_host(const host_options& options);

}  // namespace velmir::host
