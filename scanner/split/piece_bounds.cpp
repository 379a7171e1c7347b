#include "scanner/split/piece_bounds.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "scanner/input/byte_count.h"
#include "scanner/input/system_io.h"

namespace velmir {

namespace {

constexpr char end_of_file_mark = 26;
constexpr std::size_t file_chunk_size = 256 << 10;
constexpr std::size_t no_end = static_cast<std::size_t>(-1);

// Counts the line ends of `bytes` into `bounds` up to a byte 26; true when
// one was met, at `mark`.
bool count_text(std::string_view bytes, piece_bounds& bounds, std::size_t& mark) {
  const void* found = std::memchr(bytes.data(), end_of_file_mark, bytes.size());
  const std::size_t counted = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                                    : bytes.size();
  bounds.newlines += count_byte(bytes.substr(0, counted), '\n');
  mark = counted;
  return found != nullptr;
}

std::size_t find_newline(std::string_view bytes) {
  const void* found = std::memchr(bytes.data(), '\n', bytes.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
}

}  // namespace

read_status memory_chunks::next(std::string_view& chunk) {
  chunk = rest_;
  rest_ = {};
  return chunk.empty() ? read_status::end : read_status::more;
}

read_status file_chunks::next(std::string_view& chunk) {
  buffer_.resize(file_chunk_size);
  ssize_t got;
  do {
    got = system_io::read_file_at(fd_, buffer_.data(), buffer_.size(), offset_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return read_status::error;
  offset_ += static_cast<std::size_t>(got);
  chunk = std::string_view(buffer_).substr(0, static_cast<std::size_t>(got));
  return got == 0 ? read_status::end : read_status::more;
}

std::size_t piece_reading_offset(std::size_t piece, std::size_t piece_size) {
  // A piece begins behind a line end: the one just before its first byte
  // is the earliest that counts.
  return piece == 0 ? 0 : piece * piece_size - 1;
}

bool find_piece_bounds(chunk_reader& reader, std::size_t piece, std::size_t piece_count, std::size_t piece_size,
                       piece_bounds& bounds) {
  bounds = {};
  // The line end at or behind `last_start` ends this piece: the next one's
  // lines begin behind it.
  const std::size_t last_start = piece + 1 == piece_count ? no_end : (piece + 1) * piece_size - 1;
  std::size_t at = piece_reading_offset(piece, piece_size);
  bool begun = piece == 0;
  std::string_view chunk;
  for (;;) {
    const read_status status = reader.next(chunk);
    if (status == read_status::error) return false;
    if (status == read_status::end) break;
    while (!chunk.empty()) {
      const std::size_t before_last = at < last_start ? std::min(chunk.size(), last_start - at) : 0;
      std::size_t taken;
      bool ends = false;
      if (!begun) {
        const std::size_t newline = find_newline(chunk.substr(0, before_last));
        if (newline == before_last) {
          if (at + before_last == last_start) {  // no line begins here
            bounds.begin = bounds.end = at + before_last;
            return true;
          }
          taken = before_last;
        } else {
          taken = newline + 1;
          begun = true;
          bounds.begin = at + taken;
        }
      } else {
        if (before_last > 0) {
          taken = before_last;
        } else {
          const std::size_t newline = find_newline(chunk);
          ends = newline < chunk.size();
          taken = ends ? newline + 1 : chunk.size();
        }
        std::size_t mark;
        if (count_text(chunk.substr(0, taken), bounds, mark)) {
          bounds.ends_text = true;
          bounds.end = at + mark + 1;
          return true;
        }
      }
      at += taken;
      chunk.remove_prefix(taken);
      if (ends) {
        bounds.end = at;
        return true;
      }
    }
  }
  if (!begun) bounds.begin = at;
  bounds.end = at;
  return true;
}

}  // namespace velmir
