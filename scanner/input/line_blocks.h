// Cuts a text file into blocks of whole lines of about a fixed size, so that
// memory does not grow with the file. A line longer than a block comes in
// pieces, each beginning with the last bytes of the piece before, so that a
// name across the cut is whole in the later piece.
//
// scanner/input/ reads a source file for the engines. system_io.h is the
// only contact with the operating system's files (the fault tests swap it);
// text_file.h reads through it in text mode; line_blocks (here) cuts that
// text into blocks of whole lines, which go to the engines. byte_count.h
// counts the lines of a block many bytes at a time, with the SIMD vector of
// byte_vector.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scanner/input/text_file.h"

namespace velmir {

class line_blocks {
 public:
  // overlap: how many bytes of a piece of a long line the next piece begins
  // with again; the longest name, so that a name across the cut and the byte
  // before it are in the later piece.
  line_blocks(text_file& file, std::size_t block_size, std::size_t overlap)
      : file_(file), block_size_(block_size), overlap_(overlap) {}

  // Sets `block` to the next run of whole lines, each ended by '\n' except
  // perhaps the last line of the file, or to a piece of a line longer than
  // a block. Of a line, the bytes behind its first byte 0 are left out: no
  // search looks at them. Returns read_status::end once the file is used up
  // (with `block` empty) and read_status::error on a read error.
  read_status next(std::string_view& block);

  // Of the block last given out: whether its first line began in the block
  // before, whether its last line goes on in the next block, how many of its first bytes the block before gave out already,
  // and where in its line its first byte stands.
  bool first_line_continued() const { return line_continued_; }
  bool last_line_goes_on() const { return line_goes_on_; }
  std::size_t repeated() const { return repeated_; }
  std::size_t first_line_offset() const { return line_offset_; }

 private:
  text_file& file_;
  std::size_t block_size_;
  std::size_t overlap_;
  std::string buffer_;
  std::size_t handed_out_ = 0;  // bytes of buffer_ given out by the last call
  bool file_ended_ = false;
  bool line_continued_ = false;
  bool line_goes_on_ = false;
  std::size_t repeated_ = 0;
  std::size_t line_offset_ = 0;
};

// The number of lines in a block as line_blocks gives it out, of which
// `newlines_before` end before byte `from`, where a line begins.
std::size_t count_lines(std::string_view block, std::size_t from = 0, std::size_t newlines_before = 0);

}  // namespace velmir
