/*
 * Turns the counts of a run into its closing line and keeps no state: the baseline's role picks
 * the middle part, and the counts of files, hits and suppressions go around it.
 */
#include "host/gate/run_summary.h"

namespace velmir::host {
namespace {

std::string counted(std::size_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

}  // namespace

std::string summary_line(const run_counts& counts) {
  const std::string baseline = std::to_string(counts.held_by_baseline);
  const std::string diff = std::to_string(counts.held_by_diff);
  std::string held;
  // Each text leaves "held back" as its last verb, since the suppressions' count follows it as a
  // bare "by suppressions".
  switch (counts.baseline) {
    case baseline_role::holds_back: held = baseline + " held back by the baseline, " + diff + " by --diff"; break;
    case baseline_role::written: held = baseline + " written to the baseline, " + diff + " held back by --diff"; break;
    case baseline_role::not_written:
      held = baseline + " meant for the baseline (not written), " + diff + " held back by --diff";
      break;
  }
  return "velmir-host: " + counted(counts.files_checked, "file", "files") + " checked, " +
         counted(counts.hits_reported, "hit", "hits") + " reported, " + held + ", " +
         std::to_string(counts.held_by_suppressions) + " by suppressions";
}

}  // namespace velmir::host
