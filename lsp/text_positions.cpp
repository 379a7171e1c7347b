/*
 * Converts between byte offsets and line and character positions. Callers first build the table of
 * starts with line_starts and pass it with the same text to offset_of or position_of, since a
 * table from another text would give wrong lines. Both find the line, limit themselves to its
 * content before the line break, and then count bytes for UTF-8 or walk code points for UTF-16.
 */
#include "lsp/text_positions.h"

#include <algorithm>

namespace velmir::lsp {
namespace {

struct code_point {
  std::size_t bytes;   // 1 for a byte that is not valid UTF-8
  std::int64_t units;  // in UTF-16
};

bool continues(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The code point that starts at `at`, checked as strictly as a decoder
// must: no overlong forms, no surrogates, nothing past U+10FFFF.
code_point code_point_at(std::string_view text, std::size_t at) {
  // `at` must lie inside the text: the lead byte is read unchecked, while later bytes are read
  // only after continues() has checked their bounds.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, 1};
  // Only one byte is consumed on failure, so decoding resumes at the next one: E2 82 41 counts as
  // three units.
  const code_point invalid = {1, 1};
  // C0 and C1 could only start overlong forms, so the range begins at C2.
  if (lead >= 0xC2 && lead <= 0xDF) return continues(text, at + 1) ? code_point{2, 1} : invalid;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continues(text, at + 1) || !continues(text, at + 2)) return invalid;
    if (lead == 0xE0 && byte(1) < 0xA0) return invalid;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return invalid;  // a surrogate
    return {3, 1};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continues(text, at + 1) || !continues(text, at + 2) || !continues(text, at + 3)) return invalid;
    if (lead == 0xF0 && byte(1) < 0x90) return invalid;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return invalid;  // past U+10FFFF
    // Code points past U+FFFF take a surrogate pair in UTF-16.
    return {4, 2};
  }
  return invalid;
}

// The end of the line that starts at starts[line], before its line break.
std::size_t content_end(std::string_view text, const std::vector<std::size_t>& starts, std::size_t line) {
  std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
  // LF goes first, then CR, so a CR LF loses both: a first line "ab\r\n" ends at 2. The comparison
  // with the start keeps an empty line from reaching back into the one before.
  if (end > starts[line] && text[end - 1] == '\n') --end;
  if (end > starts[line] && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  // Most texts have no CR: then the search for LFs alone, which is faster.
  if (text.find('\r') == std::string_view::npos) {
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
      starts.push_back(at + 1);
    return starts;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Steps onto the LF so that CR LF makes one break: "a\r\nb\rc" gives the starts 0, 3 and 5.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    if (text[at] == '\n' || text[at] == '\r') starts.push_back(at + 1);
  }
  return starts;
}

std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts, text_position position,
                      position_encoding encoding) {
  if (position.line < 0) return 0;
  if (static_cast<std::size_t>(position.line) >= starts.size()) return text.size();
  const auto line = static_cast<std::size_t>(position.line);
  const std::size_t end = content_end(text, starts, line);
  std::size_t at = starts[line];
  if (encoding == position_encoding::utf8)
    return std::min(end, at + static_cast<std::size_t>(std::max<std::int64_t>(position.character, 0)));
  // Stops before a code point that does not fit in what is left. With "a", a four-byte code point
  // and "b", character 2 leaves 1 unit after the "a", too few for 2, and gives offset 1. A
  // negative character stops at once, at the line's start.
  for (std::int64_t left = position.character; at < end;) {
    const code_point point = code_point_at(text, at);
    if (point.units > left || at + point.bytes > end) break;
    left -= point.units;
    at += point.bytes;
  }
  return at;
}

text_position position_of(std::string_view text, const std::vector<std::size_t>& starts, std::size_t offset,
                          position_encoding encoding) {
  offset = std::min(offset, text.size());
  // The first start is 0, so `after` is never the beginning and the subtraction below cannot go
  // under zero.
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts.begin() - 1);
  const std::size_t target = std::min(offset, content_end(text, starts, line));
  std::int64_t character = 0;
  if (encoding == position_encoding::utf8) {
    character = static_cast<std::int64_t>(target - starts[line]);
  } else {
    // The last step may pass `target`: in that same kind of text, offset 2 lies inside the
    // four-byte code point and gives character 3.
    for (std::size_t at = starts[line]; at < target;) {
      const code_point point = code_point_at(text, at);
      character += point.units;
      at += point.bytes;
    }
  }
  return {static_cast<std::int64_t>(line), character};
}

}  // namespace velmir::lsp
