/*
 * Reads descriptors piece by piece and filters each piece in place once it is appended to the
 * caller's string. A text_file first hands out bytes read earlier, then reads at its own position
 * or the descriptor's, until an empty read, a spent length or a byte 26 sets ended_. The call that
 * meets a byte 26 returns end along with the text before it, so callers must use what was appended
 * before they stop.
 */
#include "scanner/input/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include "scanner/input/byte_count.h"
#include "scanner/input/platform_io.h"
#include "scanner/input/system_io.h"

namespace velmir {

namespace {

constexpr char carriage_return = 13;
constexpr char end_of_file_mark = 26;

}  // namespace

bool apply_text_mode(std::string& text, std::size_t from) {
  // Sources rarely hold either byte, so one walk over the bytes mostly
  // finds out that there is nothing to do.
  const std::size_t first = find_either_byte(std::string_view(text).substr(from), carriage_return, end_of_file_mark);
  if (first == std::string_view::npos) return false;
  from += first;
  bool ended = false;
  // The cut comes first, so no byte 13 behind the mark is moved: the bytes a, 13, b, 26, c become
  // a, b and the result is true.
  if (const void* mark = std::memchr(text.data() + from, end_of_file_mark, text.size() - from)) {
    text.resize(static_cast<const char*>(mark) - text.data());
    ended = true;
  }
  if (const void* first_cr = std::memchr(text.data() + from, carriage_return, text.size() - from)) {
    auto begin = text.begin() + (static_cast<const char*>(first_cr) - text.data());
    text.erase(std::remove(begin, text.end(), carriage_return), text.end());
  }
  return ended;
}

std::optional<text_file> text_file::open(const char* path) {
  std::size_t size = 0;
  const int fd = platform_io::open_to_read(path, size);
  if (fd < 0) return std::nullopt;
  return text_file(fd, size, true);
}

text_file text_file::part_of(int fd, std::size_t size_hint, std::size_t offset, std::size_t length) {
  text_file file(fd, size_hint, false);
  // Offset and length count raw bytes of the file, before text mode drops any, so adjoining parts
  // neither overlap nor leave a gap.
  file.position_ = offset;
  file.bytes_left_ = length;
  return file;
}

std::optional<text_file> text_file::read_on(const opened_file& file) {
  std::size_t size = 0;
  if (!platform_io::size_of_open_file(file.fd, size)) return std::nullopt;
  return text_file(file.fd, size, false, file.first_bytes, file.stop_fd);
}

text_file::text_file(text_file&& other) noexcept
    : fd_(other.fd_),
      size_hint_(other.size_hint_),
      owns_fd_(other.owns_fd_),
      read_before_(other.read_before_),
      stop_fd_(other.stop_fd_),
      ended_(other.ended_),
      bytes_left_(other.bytes_left_),
      position_(other.position_) {
  // Keeps the moved-from object's destructor from closing the descriptor that now belongs here.
  other.fd_ = -1;
}

text_file::~text_file() {
  // Read-only: a failing close loses nothing.
  if (fd_ >= 0 && owns_fd_) system_io::close_file(fd_);
}

read_status text_file::read_some(std::string& out, std::size_t max_bytes) {
  if (ended_) return read_status::end;
  std::size_t from = out.size();
  // A call served from here does not go on to the descriptor: it may append less than max_bytes,
  // even nothing when every byte was a 13, and still return more.
  if (!read_before_.empty()) {
    const std::string_view given = read_before_.substr(0, max_bytes);
    read_before_.remove_prefix(given.size());
    out.append(given);
    if (apply_text_mode(out, from)) ended_ = true;
    return ended_ ? read_status::end : read_status::more;
  }
  // bytes_left_ starts at the largest value, so this limits only a part. A request for 0 bytes
  // that gets here ends the file for good.
  max_bytes = std::min(max_bytes, bytes_left_);
  if (max_bytes == 0) {
    ended_ = true;
    return read_status::end;
  }
  out.resize(from + max_bytes);
  ssize_t got;
  // A signal's EINTR is retried at once, EAGAIN only after a successful wait; without a stop_fd it
  // is an error.
  do {
    got = position_ ? system_io::read_file_at(fd_, out.data() + from, max_bytes, *position_)
                    : system_io::read_file(fd_, out.data() + from, max_bytes);
  } while (got < 0 && (errno == EINTR || (errno == EAGAIN && wait_for_bytes())));
  if (got < 0) {
    out.resize(from);
    return read_status::error;
  }
  out.resize(from + static_cast<std::size_t>(got));
  // Both move by the raw count, before text mode shortens the text; counting kept bytes would read
  // some twice.
  bytes_left_ -= static_cast<std::size_t>(got);
  if (position_) *position_ += static_cast<std::size_t>(got);
  if (got == 0 || apply_text_mode(out, from)) ended_ = true;
  return ended_ ? read_status::end : read_status::more;
}

bool text_file::wait_for_bytes() const { return stop_fd_ >= 0 && platform_io::wait_readable(fd_, stop_fd_); }

whole_file_status read_whole_text_file(const char* path, std::string& text, std::size_t unsized_limit) {
  auto file = text_file::open(path);
  if (!file) return whole_file_status::cannot_open;
  // Small reads into the reserved room: each page is touched once, not a
  // megabyte beyond the end of a small file.
  constexpr std::size_t chunk = 64 << 10;
  text.clear();
  text.reserve(file->size_hint() + chunk);
  const bool unsized = file->size_hint() == 0;
  for (;;) {
    const read_status status = file->read_some(text, chunk);
    // Checked before the status, so text that ends in this very read is still too_large when past
    // the limit.
    if (unsized && text.size() > unsized_limit) return whole_file_status::too_large;
    switch (status) {
      case read_status::more: break;
      case read_status::end: return whole_file_status::ok;
      case read_status::error: return whole_file_status::read_failed;
    }
  }
}

}  // namespace velmir
