/*
 * Rewrites text byte by byte so that control bytes show as \xHH on a terminal and a backslash is
 * doubled; other bytes, those of longer UTF-8 characters included, pass through as they are.
 */
#include "host/error/terminal_text.h"

namespace velmir::host {
namespace {

void append_escaped(std::string& out, unsigned char byte) {
  constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string escaped_for_terminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // In UTF-8 these controls are 0xc2 followed by 0x80 to 0x9f, so U+009B comes out as \xc2\x9b.
    // The length test keeps a 0xc2 at the very end from reading past the text.
    const bool c1_control = byte == 0xc2 && at + 1 < text.size() &&
                            static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[at + 1]) <= 0x9f;
    if (c1_control) {
      append_escaped(out, byte);
      append_escaped(out, static_cast<unsigned char>(text[++at]));
    } else if ((byte < 32 && byte != '\t' && byte != '\n') || byte == 127) {
      append_escaped(out, byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace velmir::host
