// Stands between the engine and the report line writer while a line longer
// than a block is scanned piece by piece: drops the hits a piece repeats
// from the piece before, counts columns from the line's start, and holds the
// line's hits until it ends, since report order within a line is by entry
// first and a later piece may still bring a hit of an earlier entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

class long_line_hits final : public hit_sink {
 public:
  long_line_hits(const rule_table& table, hit_sink& next) : table_(table), next_(next) {}

  // The block about to be scanned, whose first line is part of a long line:
  // its first `repeated` bytes were in the block before, and its first byte
  // stands `line_offset` bytes into its line.
  void begin_block(std::size_t repeated, std::size_t line_offset) {
    holding_ = true;
    repeated_ = repeated;
    line_offset_ = line_offset;
  }

  bool on_hit(std::size_t line, std::size_t entry, std::size_t column) override;

  // Hands the held hits out in report order, as line 0 of the block; false
  // when the next sink stopped it.
  bool release();

 private:
  const rule_table& table_;
  hit_sink& next_;
  bool holding_ = false;
  std::size_t repeated_ = 0;
  std::size_t line_offset_ = 0;
  // Entry above column in the line, so that ordering the keys is report
  // order; eight bytes a hit, since a long line may hold millions.
  static constexpr unsigned column_bits = 48;
  static_assert(rule_table_capacity <= std::size_t{1} << (64 - column_bits));
  std::vector<std::uint64_t> held_;
};

}  // namespace velmir
