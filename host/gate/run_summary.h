// The one line at the end of a run that says what became of its hits.
#pragma once

#include <cstddef>
#include <string>

namespace velmir::host {

struct run_counts {
  std::size_t files_checked = 0;
  std::size_t hits_reported = 0;
  std::size_t held_by_baseline = 0;
  std::size_t held_by_diff = 0;
  std::size_t held_by_suppressions = 0;
};

// "velmir-host: 12 files checked, 3 hits reported, 40 held back by the
// baseline, 0 by --diff, 2 by suppressions", without a line end.
std::string summary_line(const run_counts& counts);

}  // namespace velmir::host
