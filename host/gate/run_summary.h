// The one line at the end of a run that says what became of its hits.
#pragma once

#include <cstddef>
#include <string>

namespace velmir::host {

// What the baseline did with the hits it took: held them back as accepted,
// or took them into the baseline that --write-baseline alone writes.
enum class baseline_role { holds_back, written, not_written };

struct run_counts {
  std::size_t files_checked = 0;
  std::size_t hits_reported = 0;
  std::size_t held_by_baseline = 0;
  std::size_t held_by_diff = 0;
  std::size_t held_by_suppressions = 0;
  baseline_role baseline = baseline_role::holds_back;
};

// "velmir-host: 12 files checked, 3 hits reported, 40 held back by the
// baseline, 0 by --diff, 2 by suppressions", without a line end; for a
// baseline written from the hits "40 written to the baseline, 0 held back
// by --diff", or "40 meant for the baseline (not written)" where it was not.
std::string summary_line(const run_counts& counts);

}  // namespace velmir::host
