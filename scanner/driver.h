// The scanner's run from command line to exit status.
//
// The program's pipeline, a folder of scanner/ a step: main.cpp sets up the
// output and calls the driver (here), which loads the rules once into a
// rule_run (rule_run.h: the rule table from rules/ and the engines it may
// need) and scans the source with it (source_scan.h). The scan reads the
// source in blocks of whole lines (input/), searches each block with the
// engine chosen for its size (engines/) and writes the report lines
// (report/).
#pragma once

#include <span>

#include "scanner/report/output_sink.h"
#include "scanner/rule_run.h"

namespace velmir {

// args holds the arguments behind the program's name. Everything, report
// lines and messages alike, goes to `out`; the caller reports a failure.
scan_result run_scanner(std::span<const char* const> args, output_sink& out);

}  // namespace velmir
