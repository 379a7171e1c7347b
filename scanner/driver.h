// The scanner's run from command line to exit status.
//
// The program's pipeline, a folder of scanner/ a step: main.cpp sets up the
// output stream and calls the driver (here), which loads the rule table
// (rules/) and hands it to the scan of the source file (source_scan.h). The
// scan reads the source in blocks of whole lines (input/), searches each
// block with the engine it chose (engines/) and writes the report lines
// (report/).
#pragma once

#include <span>

#include "scanner/report/output_stream.h"

namespace velmir {

inline constexpr int exit_completed = 0;
inline constexpr int exit_usage_or_rules = 1;
inline constexpr int exit_abnormal = 3;

// args holds the arguments behind the program's name. Everything, report
// lines and messages alike, goes to `out`; the caller reports a failed write.
int run_scanner(std::span<const char* const> args, output_stream& out);

}  // namespace velmir
