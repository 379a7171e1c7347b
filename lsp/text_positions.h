// Positions in a document as the protocol counts them: a zero-based line
// (ended by LF, CR LF or a lone CR) and a character offset in the
// negotiated encoding's code units. In UTF-16 a byte that is not part of
// valid UTF-8 counts as one unit, as the U+FFFD an editor shows for it; in
// UTF-8 every byte is one unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmir::lsp {

enum class position_encoding { utf16, utf8 };

struct text_position {
  std::int64_t line = 0;
  std::int64_t character = 0;
  bool operator==(const text_position&) const = default;
};

// The byte offset of each line's start, the first being 0.
std::vector<std::size_t> line_starts(std::string_view text);

// The byte offset of a position. A line past the end gives the end of the
// text, a character past the line's end the line's end, and a character
// inside a code point the start of that code point.
std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts, text_position position,
                      position_encoding encoding);

// The position of a byte offset (clamped to the text's size). An offset
// inside a line break belongs to the end of the line it ends; one inside a
// code point counts that code point as passed.
text_position position_of(std::string_view text, const std::vector<std::size_t>& starts, std::size_t offset,
                          position_encoding encoding);

}  // namespace velmir::lsp
