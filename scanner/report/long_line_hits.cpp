#include "scanner/report/long_line_hits.h"

#include <algorithm>

namespace velmir {

bool long_line_hits::on_hit(std::size_t line, std::size_t entry, std::size_t column) {
  if (line > 0 || !holding_) return release() && next_.on_hit(line, entry, column);
  // A hit that ends within the repeated bytes was found in the piece before.
  if (column - 1 + table_[entry].name.size() <= repeated_) return true;
  held_.push_back(std::uint64_t{entry} << column_bits | (line_offset_ + column));
  return true;
}

bool long_line_hits::release() {
  // Each piece gives its hits by entry, then column: together they need
  // sorting.
  std::sort(held_.begin(), held_.end());
  bool going_on = true;
  constexpr std::uint64_t column_mask = (std::uint64_t{1} << column_bits) - 1;
  for (std::size_t at = 0; at < held_.size() && going_on; ++at) {
    going_on = next_.on_hit(0, held_[at] >> column_bits, held_[at] & column_mask);
  }
  held_.clear();
  holding_ = false;
  return going_on;
}

}  // namespace velmir
