/*
 * Answers each question from a window of three lines that slides forwards through the file: it
 * skips to the line before the hit, reads up to the one after it and hands out pointers into the
 * window. The reader's position is kept between calls, so hits in line order need one pass.
 */
#include "host/print/context_lines.h"

namespace velmir::host {

host_status context_lines::restart(std::string_view path) {
  path_ = path;
  open_ = false;
  ended_ = false;
  next_number_ = 1;
  // Lines left from an earlier reading could otherwise match a wanted number.
  window_ = {};
  if (host_status why = reader_.open(path_)) return why;
  open_ = true;
  return std::nullopt;
}

result<bool> context_lines::read_one() {
  std::string_view text;
  const result<bool> read = reader_.next(storage_, text);
  if (!read.ok()) return read.error();
  if (!read.value()) {
    ended_ = true;
    return false;
  }
  numbered_line& slot = window_[static_cast<std::size_t>(next_number_ % 3)];
  slot.number = next_number_++;
  slot.text.assign(text);
  return true;
}

result<const hit_context*> context_lines::around(std::string_view path, std::int64_t number) {
  if (number < 1) return host_error("a hit on line " + std::to_string(number) + " of " + std::string(path));
  // Lines before the window are gone: read again from the start.
  const std::int64_t oldest = next_number_ - 3;
  if (!open_ || path_ != path || number - 1 < oldest) {
    if (host_status why = restart(path)) return *why;
  }
  if (!reader_.is_regular()) return nullptr;
  while (!ended_ && next_number_ < number - 1) {
    const result<bool> skipped = reader_.skip();
    if (!skipped.ok()) return skipped.error();
    if (skipped.value()) ++next_number_;
    else ended_ = true;
  }
  while (!ended_ && next_number_ <= number + 1) {
    const result<bool> read = read_one();
    if (!read.ok()) return read.error();
  }
  if (next_number_ <= number)
    return host_error("a hit on line " + std::to_string(number) + ", past the end of " + path_);
  const auto line_numbered = [&](std::int64_t wanted) -> const numbered_line* {
    if (wanted < 1) return nullptr;
    const numbered_line& slot = window_[static_cast<std::size_t>(wanted % 3)];
    return slot.number == wanted ? &slot : nullptr;
  };
  context_ = {line_numbered(number - 1), line_numbered(number), line_numbered(number + 1)};
  return &context_;
}

}  // namespace velmir::host
