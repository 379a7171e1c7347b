// Where each piece of a source split among threads begins and ends. Piece
// k holds the lines that begin within bytes [k * piece_size, (k + 1) *
// piece_size) of the source, so the pieces are whole lines, follow each
// other without gap or overlap, and each is found without the others. A
// line longer than a piece makes the pieces it covers empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scanner/input/text_file.h"

namespace velmir {

struct piece_bounds {
  std::size_t begin = 0;  // byte offsets in the source as stored
  std::size_t end = 0;
  std::size_t newlines = 0;  // line ends before its byte 26, if any
  bool ends_text = false;    // it holds a byte 26, which ends the text
};

// A source's bytes as stored (no text mode), from some offset on.
class chunk_reader {
 public:
  virtual ~chunk_reader() = default;
  // The next bytes; `end` with `chunk` empty once there are none.
  virtual read_status next(std::string_view& chunk) = 0;
};

// Bytes in memory.
class memory_chunks final : public chunk_reader {
 public:
  memory_chunks(std::string_view bytes, std::size_t offset) : rest_(bytes.substr(std::min(offset, bytes.size()))) {}
  read_status next(std::string_view& chunk) override;

 private:
  std::string_view rest_;
};

// An open file, read `chunk_size` bytes at a time by position, so that
// threads may share its descriptor. The bytes read stay in `kept`, one
// after the other, while they fit in `keep_limit`: the piece found in them
// need not be read again.
class file_chunks final : public chunk_reader {
 public:
  // How many bytes `kept` may hold before the first it keeps, beyond the limit.
  static constexpr std::size_t alignment_room = 64;

  file_chunks(int fd, std::size_t offset, std::size_t chunk_size, std::string& kept, std::size_t keep_limit);
  read_status next(std::string_view& chunk) override;
  // Whether `kept` holds every byte read, the first at kept_from().
  bool kept_all() const { return kept_all_; }
  std::size_t kept_from() const { return kept_from_; }

 private:
  int fd_;
  std::size_t offset_;
  std::size_t chunk_size_;
  std::string& kept_;
  std::size_t keep_limit_;
  bool kept_all_ = true;
  std::size_t kept_from_ = 0;
};

// Where piece reading begins: `reader` must start there.
std::size_t piece_reading_offset(std::size_t piece, std::size_t piece_size);

// The bounds of piece `piece` of `piece_count`, read from `reader`; the
// last piece runs on to the end of the source, however long it has grown.
// False on a read error.
bool find_piece_bounds(chunk_reader& reader, std::size_t piece, std::size_t piece_count, std::size_t piece_size,
                       piece_bounds& bounds);

}  // namespace velmir
