/*
 * Sorts the hits gathered for one line and hands them to the sink. Each hit is one integer, the
 * literal's number above the byte offset, so plain integer order is by literal, then column. Where
 * several entries share a name, runs of equal literals are repeated per entry and sorted again.
 */
#include "line_hits.h"

#include <algorithm>

namespace velmir {

void line_hits::emit(std::size_t line, hit_sink& sink) {
  if (keys_.size() > 1) std::sort(keys_.begin(), keys_.end());
  auto column = [](std::uint64_t key) { return static_cast<std::size_t>(key & offset_mask) + 1; };
  if (!literals_.has_duplicates()) {
    for (std::uint64_t key : keys_) {
      sink.on_hit(line, literals_.entries(static_cast<std::uint32_t>(key >> offset_bits))[0], column(key));
    }
  } else {
    // A shared name's hits go out once for each of its entries, in entry order.
    runs_.clear();
    // Each run is the half-open range of keys [begin, end) for one literal.
    for (std::size_t begin = 0, end; begin < keys_.size(); begin = end) {
      auto literal = static_cast<std::uint32_t>(keys_[begin] >> offset_bits);
      end = begin + 1;
      while (end < keys_.size() && keys_[end] >> offset_bits == literal) ++end;
      for (std::uint32_t entry : literals_.entries(literal)) {
        runs_.push_back({entry, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
      }
    }
    // With literal 0 standing for entries 0 and 2 and literal 1 for entry 1, the runs arrive as 0,
    // 2, 1 and leave as 0, 1, 2.
    std::sort(runs_.begin(), runs_.end(), [](const entry_run& a, const entry_run& b) { return a.entry < b.entry; });
    for (const entry_run& run : runs_) {
      for (std::uint32_t at = run.begin; at < run.end; ++at) sink.on_hit(line, run.entry, column(keys_[at]));
    }
  }
  // Left in place, these hits would go out again under the next line's number.
  keys_.clear();
}

}  // namespace velmir
