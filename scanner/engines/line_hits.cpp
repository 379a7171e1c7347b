/*
 * Sorts one line's packed hits and hands them to the sink by entry, then column. With distinct
 * names the order of the keys is already that order. When names are shared, each literal's stretch
 * of keys_ becomes one run per entry, and the runs are put in entry order.
 */
#include "scanner/engines/line_hits.h"

#include <algorithm>

namespace velmir {

bool line_hits::emit(std::size_t line, hit_sink& sink) {
  if (keys_.size() > 1) std::sort(keys_.begin(), keys_.end());
  auto column = [](std::uint64_t key) { return static_cast<std::size_t>(key & offset_mask) + 1; };
  bool going_on = true;
  if (!literals_.has_duplicates()) {
    for (std::size_t at = 0; at < keys_.size() && going_on; ++at) {
      const std::uint64_t key = keys_[at];
      going_on = sink.on_hit(line, literals_.entries(static_cast<std::uint32_t>(key >> offset_bits))[0], column(key));
    }
  } else {
    // A shared name's hits go out once for each of its entries, in entry order.
    runs_.clear();
    for (std::size_t begin = 0, end; begin < keys_.size(); begin = end) {
      auto literal = static_cast<std::uint32_t>(keys_[begin] >> offset_bits);
      end = begin + 1;
      while (end < keys_.size() && keys_[end] >> offset_bits == literal) ++end;
      for (std::uint32_t entry : literals_.entries(literal)) {
        runs_.push_back({entry, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
      }
    }
    // If entries 0 and 2 share literal 0 and entry 1 has literal 1, the runs go out as literal 0,
    // 1, 0, the first and last reading the same keys.
    std::sort(runs_.begin(), runs_.end(), [](const entry_run& a, const entry_run& b) { return a.entry < b.entry; });
    for (std::size_t run = 0; run < runs_.size() && going_on; ++run) {
      for (std::uint32_t at = runs_[run].begin; at < runs_[run].end && going_on; ++at)
        going_on = sink.on_hit(line, runs_[run].entry, column(keys_[at]));
    }
  }
  keys_.clear();
  return going_on;
}

}  // namespace velmir
