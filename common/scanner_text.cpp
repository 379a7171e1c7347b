/*
 * Grows a line's text piece by piece, filtering each on arrival.
 */
#include "common/scanner_text.h"

#include <algorithm>

namespace velmir::common {

bool append_line_text(std::string& text, std::string_view piece) {
  const std::size_t zero = piece.find('\0');
  const std::size_t old_size = text.size();
  text.append(piece.substr(0, zero));
  // Starts at old_size, so text from earlier pieces is not searched again.
  text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(old_size), text.end(), dropped_byte), text.end());
  return zero != std::string_view::npos;
}

}  // namespace velmir::common
