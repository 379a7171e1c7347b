/*
 * Finds the suppression markers in a source line and decides whether one of them covers a hit.
 * allow_markers_in looks for the tag and leaves the quoted names to read_names;
 * marker_holding_back and in_quoted_names then work on the markers it returned. allow_marker_for
 * writes the escapes that read_names undoes, so the two must change together.
 */
#include "host/walk/allow_marker.h"

#include <algorithm>
#include <cctype>

namespace velmir::host {
namespace {

constexpr std::string_view tag = allow_marker_tag;
constexpr std::string_view allow_word = "allow";
constexpr std::string_view next_line_word = "-next-line";

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// What may continue a word, so that "allowed" or "allow-all" is no marker.
bool continues_word(char byte) {
  // Without the cast, a byte above 127 could reach isalnum as a negative value, which is
  // undefined.
  return std::isalnum(static_cast<unsigned char>(byte)) != 0 || byte == '_' || byte == '-';
}

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

// Reads the quoted names from at on; returns where the marker ends.
std::size_t read_names(std::string_view line, std::size_t at, allow_marker& marker) {
  for (at = skip_blanks(line, at); at < line.size() && line[at] == '"'; at = skip_blanks(line, at)) {
    std::string name;
    const std::size_t opening = at;
    for (++at;; ++at) {
      // The line ended inside a name. Names closed before it stay in the marker, but malformed
      // makes holds_back refuse them too.
      if (at >= line.size()) {
        marker.malformed = true;
        return at;
      }
      if (line[at] == '"') break;
      if (line[at] == '\\') {
        if (at + 1 >= line.size() || (line[at + 1] != '"' && line[at + 1] != '\\')) {
          marker.malformed = true;
          return at;
        }
        ++at;
      }
      name += line[at];
    }
    // Columns count from 1: in velmir: allow "AB" the quotes stand at offsets 14 and 17, so the
    // columns are 15 and 18.
    if (marker.names.empty()) marker.quotes_from = static_cast<std::int64_t>(opening) + 1;
    marker.quotes_to = static_cast<std::int64_t>(at) + 1;
    ++at;
    marker.names.push_back(std::move(name));
  }
  return at;
}

}  // namespace

bool allow_marker::holds_back(std::string_view hit_text) const {
  if (malformed) return false;
  if (names.empty()) return true;
  return std::any_of(names.begin(), names.end(), [hit_text](const std::string& name) {
    // The comma must follow the name directly: "AB" holds back "AB,text" but not "ABC,text". The
    // size test keeps the index in range.
    return hit_text.size() > name.size() && hit_text.starts_with(name) && hit_text[name.size()] == ',';
  });
}

std::vector<allow_marker> allow_markers_in(std::string_view line) {
  std::vector<allow_marker> markers;
  for (std::size_t found = line.find(tag); found != std::string_view::npos; found = line.find(tag, found + 1)) {
    std::size_t at = skip_blanks(line, found + tag.size());
    // at is at most the line's size here, so substr cannot throw and gives a shorter piece at the
    // end.
    if (line.substr(at, allow_word.size()) != allow_word) continue;
    at += allow_word.size();
    allow_marker marker;
    marker.column = static_cast<std::int64_t>(found) + 1;
    // Tested before continues_word, which would refuse the marker for the "-".
    if (line.substr(at, next_line_word.size()) == next_line_word) {
      marker.next_line = true;
      at += next_line_word.size();
    }
    if (at < line.size() && continues_word(line[at])) continue;
    read_names(line, at, marker);
    markers.push_back(std::move(marker));
  }
  return markers;
}

const allow_marker* marker_holding_back(const std::vector<allow_marker>& line_markers,
                                        const std::vector<allow_marker>& before_markers, std::string_view hit_text) {
  const auto holding = [hit_text](const std::vector<allow_marker>& markers, bool next_line) -> const allow_marker* {
    for (const allow_marker& marker : markers)
      if (marker.next_line == next_line && marker.holds_back(hit_text)) return &marker;
    return nullptr;
  };
  if (const allow_marker* marker = holding(line_markers, false)) return marker;
  return holding(before_markers, true);
}

bool in_quoted_names(const std::vector<allow_marker>& line_markers, std::int64_t column) {
  return std::any_of(line_markers.begin(), line_markers.end(), [column](const allow_marker& marker) {
    // Both bounds are exclusive, so a marker without a closed name, 0 and 0, matches no column.
    return marker.quotes_from < column && column < marker.quotes_to;
  });
}

std::string allow_marker_for(std::string_view rule_name) {
  std::string marker = std::string(tag) + " " + std::string(allow_word) + " \"";
  for (const char byte : rule_name) {
    if (byte == '"' || byte == '\\') marker += '\\';
    marker += byte;
  }
  return marker += '"';
}

}  // namespace velmir::host
