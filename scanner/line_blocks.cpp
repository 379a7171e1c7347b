/*
 * Cuts a file into blocks of whole lines for scanning, and counts the lines in one. Each call to
 * next drops the block it gave out before, fills the buffer to the block size and gives out
 * everything up to the last line end. The partial line behind that stays as the start of the next
 * block.
 */
#include "line_blocks.h"

#include <algorithm>

namespace velmir {

read_status line_blocks::next(std::string_view& block) {
  // The block handed out last is a view into this buffer, so it is invalid from here on.
  buffer_.erase(0, handed_out_);
  handed_out_ = 0;
  auto read_more = [this](std::size_t bytes) {
    read_status status = file_.read_some(buffer_, bytes);
    if (status == read_status::end) file_ended_ = true;
    return status != read_status::error;
  };
  while (!file_ended_ && buffer_.size() < block_size_) {
    if (!read_more(block_size_ - buffer_.size())) return read_status::error;
  }
  // A block holds whole lines: read on until one ends or the file does.
  std::size_t searched = 0;  // bytes known to hold no '\n'
  for (;;) {
    std::size_t newline = std::string_view(buffer_).substr(searched).rfind('\n');
    if (newline != std::string_view::npos) {
      handed_out_ = searched + newline + 1;
      break;
    }
    if (file_ended_) {
      handed_out_ = buffer_.size();
      break;
    }
    // A line longer than the block grows the buffer; only newly read bytes are searched, which
    // keeps the search linear.
    searched = buffer_.size();
    if (!read_more(block_size_)) return read_status::error;
  }
  block = std::string_view(buffer_).substr(0, handed_out_);
  return block.empty() ? read_status::end : read_status::more;
}

std::size_t count_lines(std::string_view block) {
  std::size_t lines = static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
  // An unfinished last line counts too: "a\nb" gives 2, "a\n" gives 1.
  return block.empty() || block.back() == '\n' ? lines : lines + 1;
}

}  // namespace velmir
