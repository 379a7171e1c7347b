#include "host/print/html_text.h"

#include <cstdint>
#include <cstdio>

namespace velmir::host {
namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes, and
// its code point; 0 for a byte that starts none (overlong forms, surrogates
// and values past U+10FFFF included).
std::size_t utf8_length(std::string_view bytes, std::uint32_t& code) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Characters shown by their number: controls (a tab stays), and the
// embeddings, overrides and isolates that would reorder the text around them.
bool shown_as_escape(std::uint32_t code) {
  if (code == '\t') return false;
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F;
}

void append_escape(std::string& page, const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  page += "<span class=\"esc\">";
  page += text;
  page += "</span>";
}

}  // namespace

void append_html_text(std::string& page, std::string_view bytes) {
  while (!bytes.empty()) {
    std::uint32_t code = 0;
    const std::size_t length = utf8_length(bytes, code);
    if (length == 0) {
      append_escape(page, "\\x%02X", static_cast<unsigned char>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    if (shown_as_escape(code)) {
      append_escape(page, code < 0x80 ? "\\x%02X" : "\\u%04X", code);
    } else {
      switch (code) {
        case '&': page += "&amp;"; break;
        case '<': page += "&lt;"; break;
        case '>': page += "&gt;"; break;
        case '"': page += "&quot;"; break;
        case '\'': page += "&#39;"; break;
        default: page.append(bytes.data(), length);
      }
    }
    bytes.remove_prefix(length);
  }
}

std::string html_text(std::string_view bytes) {
  std::string page;
  append_html_text(page, bytes);
  return page;
}

}  // namespace velmir::host
