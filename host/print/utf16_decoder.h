// UTF-8 bytes turned into UTF-16 code units the way a browser's or
// JavaScript runtime's decoder does it: each maximal invalid subpart of a
// sequence becomes one U+FFFD. Code-scanning services count columns and
// hash lines in these units.
#pragma once

#include <cstdint>

namespace velmir::host {

class utf16_decoder {
 public:
  // At most two units come out of one byte.
  using units = char16_t[2];

  // Puts the units that this byte completes into out; gives how many. ASCII
  // is decided inline: the decoder runs per byte of a file.
  int add(unsigned char byte, units& out) {
    if (needed_ == 0 && byte < 0x80) {
      out[0] = byte;
      return 1;
    }
    return add_other(byte, out);
  }
  // The units of a sequence that the input left open: one U+FFFD or none.
  int finish(units& out);
  // Whether bytes of an unfinished sequence are waiting.
  bool inside_sequence() const { return needed_ != 0; }

 private:
  int add_other(unsigned char byte, units& out);
  int start(unsigned char byte, units& out, int count);

  std::uint32_t code_point_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

}  // namespace velmir::host
