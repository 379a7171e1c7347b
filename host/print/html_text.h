// Raw bytes (source lines, rule texts, paths) as HTML text that shows each
// of them and can run nothing: markup characters become entities, and what
// a reader could not see or that would mislead (bytes that are not UTF-8,
// control characters, the characters that reorder text) shows as an escape.
#pragma once

#include <string>
#include <string_view>

namespace velmir::host {

// Appends bytes to page as the content of an element.
void append_html_text(std::string& page, std::string_view bytes);

std::string html_text(std::string_view bytes);

}  // namespace velmir::host
