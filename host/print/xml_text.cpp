/*
 * Builds the escaped text in one pass, taking one UTF-8 sequence at a time off the front of the
 * input.
 */
#include "host/print/xml_text.h"

#include <cstdint>

#include "host/print/utf8_sequence.h"

namespace velmir::host {
namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd";

// Surrogates need no test here, as utf8_sequence_at has already refused them.
bool allowed_in_xml(char32_t point) {
  if (point < 0x20) return point == '\t' || point == '\n' || point == '\r';
  return point != 0xfffe && point != 0xffff;
}

}  // namespace

std::string xml_escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t point = 0;
    const std::size_t length = utf8_sequence_at(bytes, point);
    if (length == 0) {
      out += replacement;
      // Only one byte goes, and reading resumes at the next: E2 82 41 gives two U+FFFD and then A.
      bytes.remove_prefix(1);
      continue;
    }
    switch (point) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (allowed_in_xml(point)) out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace velmir::host
