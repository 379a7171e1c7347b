// How velmir ends after its one scan: the line it writes on standard error
// when the scan ended abnormally, then its exit status. The host's
// in-process scans end the same way, so that both roads look alike.
#pragma once

#include "scanner/rule_run.h"

namespace velmir {

// close_error: where the scan completed, what closing its output gave (0 or
// an errno value). Writes without allocating, since memory may have run out.
int end_as_program(const scan_result& result, int close_error);

}  // namespace velmir
