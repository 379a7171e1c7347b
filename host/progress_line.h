// "files done of total" on one line of a terminal, for long runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace velmir::host {

class progress_line {
 public:
  // Shows nothing unless enabled (standard error is a terminal).
  progress_line(std::FILE* terminal, bool enabled, std::size_t total);
  // Redraws the line, at most a few times a second.
  void show(std::size_t done);
  // Erases the line, before other output and at the end.
  void erase();

 private:
  std::FILE* terminal_;
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_drawn_{};
};

}  // namespace velmir::host
