#include "scanner/input/line_blocks.h"

#include <algorithm>
#include <cstring>

#include "scanner/input/byte_count.h"
#include "scanner/input/platform_io.h"

namespace velmir {

read_status line_blocks::next(std::string_view& block) {
  line_continued_ = line_goes_on_;
  if (line_continued_) {
    repeated_ = std::min(overlap_, handed_out_);
    line_offset_ += handed_out_ - repeated_;
  } else {
    repeated_ = 0;
    line_offset_ = 0;
  }
  buffer_.erase(0, handed_out_ - repeated_);
  handed_out_ = 0;
  line_goes_on_ = false;
  auto read_more = [this](std::size_t bytes) {
    read_status status = file_.read_some(buffer_, bytes);
    if (status == read_status::end) file_ended_ = true;
    return status != read_status::error;
  };
  // Past the repeated bytes a piece holds a whole block, so every piece
  // moves on.
  const std::size_t full = repeated_ + block_size_;
  while (!file_ended_ && buffer_.size() < full) {
    if (!read_more(full - buffer_.size())) return read_status::error;
  }
  // A block holds whole lines: read on until one ends or the file does.
  std::size_t searched = 0;  // bytes known to hold no '\n'
  // Just behind the first byte 0 of the unfinished line, once one is seen:
  // nothing behind it is ever searched, so it is read past and dropped, and
  // an endless line of them (/dev/zero) takes no more than a block.
  std::size_t zero_end = std::string::npos;
  for (;;) {
    if (zero_end != std::string::npos) {
      const std::size_t line_end = buffer_.find('\n', zero_end);
      buffer_.erase(zero_end, line_end == std::string::npos ? std::string::npos : line_end - zero_end);
    }
    // find_last (memrchr where the C library has one) rather than rfind: a
    // byte loop costs more than the search itself when a long line is read on.
    if (const char* newline = platform_io::find_last(buffer_.data() + searched, buffer_.size() - searched, '\n')) {
      handed_out_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
      break;
    }
    if (file_ended_) {
      handed_out_ = buffer_.size();
      break;
    }
    if (zero_end == std::string::npos) {
      if (const void* zero = std::memchr(buffer_.data() + searched, 0, buffer_.size() - searched)) {
        zero_end = static_cast<std::size_t>(static_cast<const char*>(zero) - buffer_.data()) + 1;
        buffer_.resize(zero_end);
      } else if (buffer_.size() >= full) {
        // No '\n' and no byte 0 in the buffer: all of it is one piece of a
        // long line.
        handed_out_ = buffer_.size();
        line_goes_on_ = true;
        break;
      }
    }
    searched = buffer_.size();
    if (!read_more(block_size_)) return read_status::error;
  }
  block = std::string_view(buffer_).substr(0, handed_out_);
  return block.empty() ? read_status::end : read_status::more;
}

std::size_t count_lines(std::string_view block, std::size_t from, std::size_t newlines_before) {
  std::size_t lines = newlines_before + count_byte(block.substr(from), '\n');
  return block.empty() || block.back() == '\n' ? lines : lines + 1;
}

}  // namespace velmir
