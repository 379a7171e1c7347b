/*
 * Keeps a counter on one terminal line, which show() redraws in place and erase() wipes; a total
 * of one file or none at construction turns it off.
 */
#include "host/progress_line.h"

namespace velmir::host {

progress_line::progress_line(std::FILE* terminal, bool enabled, std::size_t total)
    : terminal_(terminal), enabled_(enabled && total > 1), total_(total) {}

void progress_line::show(std::size_t done, clock::time_point now) {
  if (!enabled_) return;
  // The first call draws at once, as last_drawn_ is empty.
  if (last_drawn_ && now - *last_drawn_ < std::chrono::milliseconds(100)) return;
  std::fprintf(terminal_, "\r\033[Kvelmir-host: %zu of %zu files", done, total_);
  std::fflush(terminal_);
  shown_ = true;
  last_drawn_ = now;
}

void progress_line::erase() {
  if (!shown_) return;
  std::fprintf(terminal_, "\r\033[K");
  std::fflush(terminal_);
  shown_ = false;
}

}  // namespace velmir::host
