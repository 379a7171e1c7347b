// The reading of one UTF-8 sequence, for the forms that must tell
// well-formed text from raw bytes (a scanned line is any bytes).
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir::host {

// The length of the well-formed UTF-8 sequence at the start of bytes (not
// empty) and its code point; 0 when it is not one (a stray byte, an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut
// short).
inline std::size_t utf8_sequence_at(std::string_view bytes, char32_t& point) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, least = 0x80, point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, least = 0x800, point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, least = 0x10000, point = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    const auto next = static_cast<unsigned char>(bytes[at]);
    if ((next & 0xc0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3f);
  }
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return length;
}

}  // namespace velmir::host
