/*
 * Converts between byte offsets in a document and lines and columns that start at 1. The
 * constructor records where lines start and where carriage returns stand, both ascending, and the
 * other methods search these lists. Text from the first 0x1A byte on is left out.
 */
#include "lsp/scanner_positions.h"

#include <algorithm>

namespace velmir::lsp {

// find gives npos when there is no 0x1A, and min turns that into the full size.
scanner_positions::scanner_positions(std::string_view document)
    : document_(document), text_end_(std::min(document.find('\x1a'), document.size())), line_starts_{0} {
  const std::string_view text = document.substr(0, text_end_);
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    line_starts_.push_back(at + 1);
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    crs_.push_back(at);
}

std::size_t scanner_positions::line_end_after(std::size_t offset) const {
  const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return next == line_starts_.end() ? text_end_ : *next - 1;
}

// Carriage returns take no column: in "a\rbc", 2 from offset 0 passes a and b and gives 3. The
// result stops at the line's end.
std::size_t scanner_positions::advance(std::size_t offset, std::size_t count) const {
  const std::size_t line_end = line_end_after(offset);
  std::size_t at = offset;
  for (auto cr = std::lower_bound(crs_.begin(), crs_.end(), offset); cr != crs_.end() && *cr < line_end; ++cr) {
    if (*cr - at > count) break;
    count -= *cr - at;
    at = *cr + 1;
  }
  return std::min(at + count, line_end);
}

// A column below 1 counts as 1.
std::size_t scanner_positions::offset_of(std::int64_t line, std::int64_t column) const {
  if (line < 1) return 0;
  if (static_cast<std::size_t>(line) > line_starts_.size()) return text_end_;
  const std::size_t start = line_starts_[static_cast<std::size_t>(line) - 1];
  return advance(start, static_cast<std::size_t>(std::max<std::int64_t>(column, 1) - 1));
}

// Counts the starts up to the offset: in "ab\ncd", offset 3 gives 2.
std::int64_t scanner_positions::line_at(std::size_t offset) const {
  if (offset > text_end_) return 0;
  return std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - line_starts_.begin();
}

std::string_view scanner_positions::line_bytes(std::int64_t line) const {
  if (line < 1 || static_cast<std::size_t>(line) > line_starts_.size()) return {};
  const std::size_t start = line_starts_[static_cast<std::size_t>(line) - 1];
  return document_.substr(start, line_end_after(start) - start);
}

std::string scanner_positions::line_text(std::int64_t line) const {
  const std::string_view bytes = line_bytes(line);
  // Cuts at the first NUL byte.
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::erase(text, '\r');
  return text;
}

}  // namespace velmir::lsp
