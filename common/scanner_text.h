// The scanner's text mode, as everything that reads a source file again
// must read it to agree with the scanner's lines and columns: every byte 13
// is dropped, the first byte 26 ends the text, and a line ends at '\n'. The
// text of a line as the gates look at it for allow markers ends at its
// first byte 0, where the scanner stops searching.
#pragma once

#include <string>
#include <string_view>

namespace velmir::common {

inline constexpr char dropped_byte = '\r';
inline constexpr char end_of_text_mark = '\x1a';

// Appends a piece of a line (no '\n' in it) to a line's text, its bytes 13
// dropped and up to its first byte 0; true when a byte 0 ended the text, so
// that the rest of the line adds nothing.
bool append_line_text(std::string& text, std::string_view piece);

}  // namespace velmir::common
