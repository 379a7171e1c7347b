/*
 * Turns raw bytes into HTML text in one pass, taking one UTF-8 sequence at a time from the front.
 * Each sequence is written as an entity, as a visible escape or unchanged, and both functions
 * share that loop by appending to a string.
 */
#include "host/print/html_text.h"

#include <cstdint>
#include <cstdio>

#include "host/print/utf8_sequence.h"

namespace velmir::host {
namespace {

// Characters shown by their number: controls (a tab stays), and the
// embeddings, overrides and isolates that would reorder the text around them.
bool shown_as_escape(char32_t code) {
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
    char32_t code = 0;
    const std::size_t length = utf8_sequence_at(bytes, code);
    if (length == 0) {
      // Only one byte is dropped, so decoding resumes at the very next one.
      append_escape(page, "\\x%02X", static_cast<unsigned char>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    if (shown_as_escape(code)) {
      append_escape(page, code < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(code));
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
