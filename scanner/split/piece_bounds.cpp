#include "scanner/split/piece_bounds.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "scanner/input/byte_count.h"
#include "scanner/input/system_io.h"

namespace velmir {

namespace {

constexpr char end_of_file_mark = 26;
// As the largest offset it keeps the last piece from ever looking for a closing line end: it stops
// at a byte 26 or where the source ends.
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

// Everything left goes out as one chunk; the call after it reports the end.
read_status memory_chunks::next(std::string_view& chunk) {
  chunk = rest_;
  rest_ = {};
  return chunk.empty() ? read_status::end : read_status::more;
}

file_chunks::file_chunks(int fd, std::size_t offset, std::size_t chunk_size, std::string& kept,
                         std::size_t keep_limit)
    : fd_(fd), offset_(offset), chunk_size_(chunk_size), kept_(kept), keep_limit_(keep_limit) {
  kept_.clear();
}

read_status file_chunks::next(std::string_view& chunk) {
  // Past the limit, each chunk takes the place of the one before.
  if (kept_.size() - kept_from_ + chunk_size_ > keep_limit_) {
    kept_all_ = false;
    kept_.clear();
  }
  if (kept_.empty()) {
    // The kernel copies a file's bytes some four times faster to an address
    // that stands as they do within a cache line.
    const auto address = reinterpret_cast<std::uintptr_t>(kept_.data());
    kept_from_ = (offset_ - address) % alignment_room;
    kept_.resize(kept_from_);
  }
  const std::size_t from = kept_.size();
  kept_.resize(from + chunk_size_);
  ssize_t got;
  do {
    got = system_io::read_file_at(fd_, kept_.data() + from, chunk_size_, offset_);
  } while (got < 0 && errno == EINTR);
  kept_.resize(from + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got < 0) return read_status::error;
  offset_ += static_cast<std::size_t>(got);
  chunk = std::string_view(kept_).substr(from);
  return got == 0 ? read_status::end : read_status::more;
}

std::size_t piece_reading_offset(std::size_t piece, std::size_t piece_size) {
  // A piece begins behind a line end: the one just before its first byte
  // is the earliest that counts.
  return piece == 0 ? 0 : piece * piece_size - 1;
}

// With pieces of 10 bytes and line ends at 12 and 24, piece 1 of 3 reads from 9, begins at 13,
// passes 19 and ends at 25; piece 0 ends at 13 and piece 2 begins at 25.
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
        // These bytes belong to an earlier piece, so neither their line ends nor a byte 26 among
        // them is counted here.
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
          // From last_start on, the first line end closes the piece; without one in this chunk,
          // the line runs on into the next.
          const std::size_t newline = find_newline(chunk);
          ends = newline < chunk.size();
          taken = ends ? newline + 1 : chunk.size();
        }
        std::size_t mark;
        if (count_text(chunk.substr(0, taken), bounds, mark)) {
          bounds.ends_text = true;
          // The byte 26 itself is part of the piece: at 13 with mark 2, the end is 16.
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
  // The source ended before a line began here, so the piece is empty.
  if (!begun) bounds.begin = at;
  bounds.end = at;
  return true;
}

}  // namespace velmir
