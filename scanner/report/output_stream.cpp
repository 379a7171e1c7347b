/*
 * Buffers report bytes in front of a sink and turns line ends into 13 10. Small writes gather in
 * the buffer; when one does not fit, the buffer is flushed first, so bytes reach the sink in
 * order.
 */
#include "scanner/report/output_stream.h"

namespace velmir {

std::string with_dos_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos;) {
    out.append(text.substr(0, newline)).append("\r\n");
    text.remove_prefix(newline + 1);
  }
  return out.append(text);
}

output_stream::output_stream(output_sink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)), capacity_(buffer_size) {}

void output_stream::write_all(std::string_view bytes) {
  // Once an error is set, the sink is not called again and the first error stays.
  if (error_ == 0 && !bytes.empty()) error_ = sink_.write(bytes);
}

bool output_stream::flush() {
  write_all(std::string_view(buffer_.get(), used_));
  // Emptied even after a failure, so callers can keep writing without overrunning the buffer.
  used_ = 0;
  return error_ == 0;
}

void output_stream::write_slow(std::string_view bytes) {
  flush();
  if (bytes.size() >= capacity_) {
    write_all(bytes);
  } else {
    bytes.copy(buffer_.get(), bytes.size());
    used_ = bytes.size();
  }
}

void output_stream::make_room(std::size_t bytes) {
  flush();
  if (bytes > capacity_) {
    // The old contents are not copied over; the flush above has already dealt with them.
    buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
    capacity_ = bytes;
  }
}

}  // namespace velmir
