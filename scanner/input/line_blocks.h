// Cuts a text file into blocks of whole lines of about a fixed size, so that
// memory does not grow with the file; only a line longer than a block is
// held whole, and of such a line only what comes up to its first byte 0.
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
  line_blocks(text_file& file, std::size_t block_size) : file_(file), block_size_(block_size) {}

  // Sets `block` to the next run of whole lines, each ended by '\n' except
  // perhaps the last line of the file. Of a line longer than a block, the
  // bytes behind its first byte 0 are left out: no search looks at them. Returns read_status::end once the file
  // is used up (with `block` empty) and read_status::error on a read error.
  read_status next(std::string_view& block);

 private:
  void reserve_for_long_line();

  text_file& file_;
  std::size_t block_size_;
  std::string buffer_;
  std::size_t handed_out_ = 0;  // bytes of buffer_ given out by the last call
  bool file_ended_ = false;
};

// The number of lines in a block as line_blocks gives it out.
std::size_t count_lines(std::string_view block);

}  // namespace velmir
