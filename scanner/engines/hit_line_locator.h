// Maps hits, given by where they begin in a window of whole lines, to their
// line and column, drops those behind a line's first byte 0, and hands each
// line's hits out in report order once the line is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scanner/engines/line_hits.h"
#include "scanner/engines/literal_set.h"
#include "scanner/engines/matcher.h"

namespace velmir {

class hit_line_locator {
 public:
  explicit hit_line_locator(const literal_set& literals) : hits_(literals) {}

  // window: whole lines; its first line is line `first_line` of the block.
  void begin(std::string_view window, std::size_t first_line, hit_sink& sink);
  // start: where the hit begins in the window. Hits come line by line: never
  // in a line before the previous hit's; within a line in any order. False
  // when the sink stopped the search: add nothing more then.
  bool add(std::size_t start, std::uint32_t literal) {
    if (start > line_end_ && !enter_line_of(start)) return false;
    // No name holds a '\n' or a byte 0, so a hit lies wholly in one line,
    // and wholly before or behind the line's first byte 0.
    if (start < searched_end_) hits_.add(literal, start - line_start_);
    return true;
  }
  // Hands out the hits of the last line; false when the sink stopped it.
  bool finish();

  std::size_t held() const { return hits_.size(); }
  // The lines counted so far: up to the start of the last hit's line.
  counted_lines counted() const { return {line_start_, line_index_ - first_line_}; }

  // The line of the last hit, to be searched another way: its held hits are
  // dropped and no later hit may fall in it.
  struct line {
    std::string_view searched;  // up to its first byte 0
    std::size_t start;          // in the window
    std::size_t index;          // in the block
    std::size_t next_start;     // where the next line begins in the window
  };
  line take_current_line();

 private:
  bool enter_line_of(std::size_t start);
  void set_line(std::size_t start);

  line_hits hits_;
  std::string_view window_;
  hit_sink* sink_ = nullptr;
  std::size_t first_line_ = 0;
  std::size_t line_index_ = 0;
  std::size_t line_start_ = 0;
  std::size_t line_end_ = 0;      // where the line's '\n' stands, or the window's end
  std::size_t searched_end_ = 0;  // where the line's searched text ends
};

}  // namespace velmir
