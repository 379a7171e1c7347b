// "files done of total" on one line of a terminal, for long runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>

namespace velmir::host {

class progress_line {
 public:
  // Shows nothing unless enabled (standard error is a terminal).
  progress_line(std::FILE* terminal, bool enabled, std::size_t total);
  using clock = std::chrono::steady_clock;
  // Redraws the line, at most every 100 ms: an erase in between does not
  // bring the redraw forward.
  void show(std::size_t done, clock::time_point now = clock::now());
  // A file of the total proved binary and is not checked.
  void leave_out_one() { --total_; }
  // Erases the line if it is shown, before other output and at the end.
  void erase();

 private:
  std::FILE* terminal_;
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::optional<clock::time_point> last_drawn_;
};

}  // namespace velmir::host
