#include "scanner/input/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scanner/input/system_io.h"

namespace velmir {

namespace {

constexpr char carriage_return = 13;
constexpr char end_of_file_mark = 26;

}  // namespace

bool apply_text_mode(std::string& text, std::size_t from) {
  bool ended = false;
  if (const void* mark = std::memchr(text.data() + from, end_of_file_mark, text.size() - from)) {
    text.resize(static_cast<const char*>(mark) - text.data());
    ended = true;
  }
  // Sources rarely hold a byte 13, so memchr finds out fast that none is there.
  if (const void* first_cr = std::memchr(text.data() + from, carriage_return, text.size() - from)) {
    auto begin = text.begin() + (static_cast<const char*>(first_cr) - text.data());
    text.erase(std::remove(begin, text.end(), carriage_return), text.end());
  }
  return ended;
}

std::optional<text_file> text_file::open(const char* path) {
  int fd = system_io::open_file(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    system_io::close_file(fd);
    return std::nullopt;
  }
  // Non-blocking was only for the open itself; reads may wait for a writer.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    system_io::close_file(fd);
    return std::nullopt;
  }
  std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return text_file(fd, size);
}

text_file::text_file(text_file&& other) noexcept
    : fd_(other.fd_), size_hint_(other.size_hint_), ended_(other.ended_) {
  other.fd_ = -1;
}

text_file::~text_file() {
  // Read-only: a failing close loses nothing.
  if (fd_ >= 0) system_io::close_file(fd_);
}

read_status text_file::read_some(std::string& out, std::size_t max_bytes) {
  if (ended_) return read_status::end;
  std::size_t from = out.size();
  out.resize(from + max_bytes);
  ssize_t got;
  do {
    got = system_io::read_file(fd_, out.data() + from, max_bytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    out.resize(from);
    return read_status::error;
  }
  out.resize(from + static_cast<std::size_t>(got));
  if (got == 0 || apply_text_mode(out, from)) ended_ = true;
  return ended_ ? read_status::end : read_status::more;
}

whole_file_status read_whole_text_file(const char* path, std::string& text) {
  auto file = text_file::open(path);
  if (!file) return whole_file_status::cannot_open;
  // Small reads into the reserved room: each page is touched once, not a
  // megabyte beyond the end of a small file.
  constexpr std::size_t chunk = 64 << 10;
  text.clear();
  text.reserve(file->size_hint() + chunk);
  for (;;) {
    switch (file->read_some(text, chunk)) {
      case read_status::more: break;
      case read_status::end: return whole_file_status::ok;
      case read_status::error: return whole_file_status::read_failed;
    }
  }
}

}  // namespace velmir
