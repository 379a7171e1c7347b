// The scanner's run from command line to exit status.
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
