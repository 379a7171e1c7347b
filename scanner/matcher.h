// The matching interface: a matcher finds the rule names in blocks of source
// lines; a hit_sink takes what it finds and may stop the search. Every
// matcher reports exactly the hits of the plain search, in the same order.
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

class matcher {
 public:
  virtual ~matcher() = default;
  // block: whole lines, each ended by '\n' except perhaps the last line of
  // the file; it holds no byte 13 and no byte 26. A line's searched text ends
  // at its first byte 0. Hits arrive in report order: by line, then entry
  // index, then column. Once built, a matcher is only read: several threads
  // may scan with it at once.
  virtual void scan(std::string_view block, hit_sink& sink) const = 0;
};

}  // namespace velmir
