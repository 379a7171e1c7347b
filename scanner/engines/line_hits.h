// The hits of one line, gathered in any order and given out in report
// order: by entry index, then column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/engines/literal_set.h"
#include "scanner/engines/matcher.h"

namespace velmir {

// How many hits an engine holds at once; a line with more is worked through
// in several passes, so memory stays bounded whatever the source.
inline constexpr std::size_t max_held_hits = std::size_t{1} << 20;

class line_hits {
 public:
  explicit line_hits(const literal_set& literals) : literals_(literals) {}

  // offset: where the hit begins in the line, from 0.
  void add(std::uint32_t literal, std::size_t offset) {
    keys_.push_back(std::uint64_t{literal} << offset_bits | offset);
  }
  std::size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

  // Hands every hit to `sink` as line `line` of the block and forgets them.
  // False when the sink stopped it.
  bool emit(std::size_t line, hit_sink& sink);

 private:
  // Literal numbers follow their first entry, so ordering by (literal,
  // offset) is report order whenever no name is shared.
  static constexpr unsigned offset_bits = 40;
  static constexpr std::uint64_t offset_mask = (std::uint64_t{1} << offset_bits) - 1;

  struct entry_run {
    std::uint32_t entry;
    std::uint32_t begin, end;  // the literal's hits in keys_
  };

  const literal_set& literals_;
  std::vector<std::uint64_t> keys_;
  std::vector<entry_run> runs_;
};

}  // namespace velmir
