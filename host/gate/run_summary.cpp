#include "host/gate/run_summary.h"

namespace velmir::host {
namespace {

std::string counted(std::size_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

}  // namespace

std::string summary_line(const run_counts& counts) {
  return "velmir-host: " + counted(counts.files_checked, "file", "files") + " checked, " +
         counted(counts.hits_reported, "hit", "hits") + " reported, " + std::to_string(counts.held_by_baseline) +
         " held back by the baseline, " + std::to_string(counts.held_by_diff) + " by --diff, " +
         std::to_string(counts.held_by_suppressions) + " by suppressions";
}

}  // namespace velmir::host
