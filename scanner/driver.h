// The scanner's run from command line to exit status.
#pragma once

#include <span>

#include "output_sink.h"
#include "rule_run.h"

namespace velmir {

// args holds the arguments behind the program's name. Everything, report
// lines and messages alike, goes to `out`; the caller reports a failure.
scan_result run_scanner(std::span<const char* const> args, output_sink& out);

}  // namespace velmir
