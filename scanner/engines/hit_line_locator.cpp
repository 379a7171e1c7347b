#include "scanner/engines/hit_line_locator.h"

#include <algorithm>

#include "scanner/input/byte_count.h"
#include "scanner/input/platform_io.h"

namespace velmir {

void hit_line_locator::begin(std::string_view window, std::size_t first_line, hit_sink& sink) {
  window_ = window;
  sink_ = &sink;
  first_line_ = first_line;
  line_index_ = first_line;
  set_line(0);
}

void hit_line_locator::set_line(std::size_t start) {
  line_start_ = start;
  line_end_ = std::min(window_.find('\n', start), window_.size());
  // Only the lines with hits are looked through for a byte 0, not the window.
  searched_end_ = std::min(window_.substr(0, line_end_).find('\0', start), line_end_);
}

bool hit_line_locator::enter_line_of(std::size_t start) {
  if (hits_.size() > 0 && !hits_.emit(line_index_, *sink_)) return false;
  std::string_view gap = window_.substr(line_end_, start - line_end_);  // begins with the old line's '\n'
  // In "ab\ncd\nef" with a hit at 6, the gap from 2 holds two newlines, so the index rises by 2
  // and the new line starts at 6.
  line_index_ += count_byte(gap, '\n');
  const char* last_newline = platform_io::find_last(gap.data(), gap.size(), '\n');
  set_line(static_cast<std::size_t>(last_newline - window_.data()) + 1);
  return true;
}

bool hit_line_locator::finish() { return hits_.size() == 0 || hits_.emit(line_index_, *sink_); }

hit_line_locator::line hit_line_locator::take_current_line() {
  hits_.clear();
  line current{window_.substr(line_start_, searched_end_ - line_start_), line_start_, line_index_,
               std::min(line_end_ + 1, window_.size())};
  // Later hits lie behind this line's end.
  searched_end_ = line_start_;
  return current;
}

}  // namespace velmir
