// The matching interface: a matcher finds the rule names in blocks of source
// lines; a hit_sink takes what it finds and may stop the search. Every
// matcher reports exactly the hits of the plain search, in the same order.
//
// scanner/engines/ holds the matchers. engine_choice.h picks one by the
// number of names and the size of the source. plain_matcher.h is the
// reference search; hash_matcher.h looks only at the positions that
// position_filter.h lets through; vectorscan_matcher.h hands each block to
// the Vectorscan library and leaves to the hash engine what the library
// cannot take. Every engine applies the letter test of letter_test.h. The
// hash and Vectorscan engines search each distinct name once (literal_set.h)
// and hand their hits, found by where they begin, to hit_line_locator.h,
// which gives each its line and column, and to line_hits.h, which puts one
// line's hits in report order before the hit_sink (the report, in
// scanner/report/) gets them.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir {

class hit_sink {
 public:
  virtual ~hit_sink() = default;
  // line: index of the line within the block, from 0; entry: index in the
  // rule table; column: byte column within the line, from 1. Returns
  // whether to go on: after false, the matcher hands out no more hits and
  // returns from scan at once (such as when the report cannot be written).
  virtual bool on_hit(std::size_t line, std::size_t entry, std::size_t column) = 0;
};

// How far a scan counted the lines of its block on its way: the block's
// first `offset` bytes hold `newlines` bytes '\n', and a line begins at
// `offset`. Whoever numbers the lines of the next block counts on from
// there rather than walk the whole block again.
struct counted_lines {
  std::size_t offset = 0;
  std::size_t newlines = 0;
};

class matcher {
 public:
  virtual ~matcher() = default;
  // block: whole lines, each ended by '\n' except perhaps the last line of
  // the file; it holds no byte 13 and no byte 26. A line's searched text ends
  // at its first byte 0. Hits arrive in report order: by line, then entry
  // index, then column. Once built, a matcher is only read: several threads
  // may scan with it at once. What it gives back is of no use once the sink
  // has stopped it.
  virtual counted_lines scan(std::string_view block, hit_sink& sink) const = 0;
};

}  // namespace velmir
