#include "scanner/report/output_stream.h"

#include <cerrno>
#include <unistd.h>

#include "scanner/input/system_io.h"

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

output_stream::output_stream(int fd, std::size_t buffer_size)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)), capacity_(buffer_size) {}

void output_stream::write_all(std::string_view bytes) {
  while (!bytes.empty() && error_ == 0) {
    ssize_t written = system_io::write_file(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
    } else if (written == 0) {
      error_ = EIO;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
}

bool output_stream::flush() {
  write_all(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return error_ == 0;
}

bool output_stream::close() {
  if (!flush()) return false;
  if (system_io::close_file(fd_) != 0 && errno != EINTR) error_ = errno;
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
    buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
    capacity_ = bytes;
  }
}

}  // namespace velmir
