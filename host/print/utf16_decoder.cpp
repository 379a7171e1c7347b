#include "host/print/utf16_decoder.h"

namespace velmir::host {
namespace {

constexpr char16_t replacement = 0xFFFD;

// Puts the code point behind count units; gives the new count.
int put(utf16_decoder::units& out, int count, std::uint32_t code_point) {
  if (code_point < 0x10000) {
    out[count] = static_cast<char16_t>(code_point);
    return count + 1;
  }
  code_point -= 0x10000;
  out[count] = static_cast<char16_t>(0xD800 + (code_point >> 10));
  out[count + 1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  return count + 2;
}

}  // namespace

// The first byte of a sequence narrows the range of its second byte, so
// that overlong forms, surrogates and code points past U+10FFFF are invalid.
int utf16_decoder::start(unsigned char byte, units& out, int count) {
  if (byte <= 0x7F) {
    count = put(out, count, byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    code_point_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    if (byte == 0xE0) lower_ = 0xA0;
    if (byte == 0xED) upper_ = 0x9F;
    needed_ = 2;
    code_point_ = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    if (byte == 0xF0) lower_ = 0x90;
    if (byte == 0xF4) upper_ = 0x8F;
    needed_ = 3;
    code_point_ = byte & 0x07u;
  } else {
    count = put(out, count, replacement);
  }
  return count;
}

int utf16_decoder::add_other(unsigned char byte, units& out) {
  if (needed_ == 0) return start(byte, out, 0);
  if (byte < lower_ || byte > upper_) {
    // The sequence so far is one U+FFFD; the byte begins anew.
    *this = utf16_decoder();
    return start(byte, out, put(out, 0, replacement));
  }
  lower_ = 0x80;
  upper_ = 0xBF;
  code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
  if (--needed_ != 0) return 0;
  const std::uint32_t complete = code_point_;
  code_point_ = 0;
  return put(out, 0, complete);
}

int utf16_decoder::finish(units& out) {
  const int count = needed_ != 0 ? put(out, 0, replacement) : 0;
  *this = utf16_decoder();
  return count;
}

}  // namespace velmir::host
