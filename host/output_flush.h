// Whether what the host wrote has reached its standard streams: a write
// error shows only once the buffers are flushed.
#pragma once

#include "host/error/host_error.h"

namespace velmir::host {

host_status flush_standard_output();

// Standard output first, then standard error.
host_status flush_both_outputs();

}  // namespace velmir::host
