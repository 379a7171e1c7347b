// The inline suppressions in a source line: "velmir: allow" holds back the
// hits of its own line, "velmir: allow-next-line" those of the next one;
// either may be followed by rule names in double quotes, and then holds
// back only the hits of those rules. Inside a name, \" is a quote and \\ a
// backslash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmir::host {

// Every marker begins with it.
inline constexpr std::string_view allow_marker_tag = "velmir:";

struct allow_marker {
  std::int64_t column = 0;  // of "velmir:", counted in bytes from 1
  bool next_line = false;
  // A name that was opened and not closed, or an unknown escape: such a
  // marker holds back nothing, so that a typo never hides every rule.
  bool malformed = false;
  std::vector<std::string> names;  // none: every rule
  // The columns of the first name's opening quote and of the last closed
  // name's closing quote; 0 without a closed name. What stands between them
  // is the marker's own text, never a hit.
  std::int64_t quotes_from = 0, quotes_to = 0;

  // Whether it holds back a hit with this text ("NAME,description...").
  bool holds_back(std::string_view hit_text) const;
  bool operator==(const allow_marker&) const = default;
};

// Every marker in line, in order.
std::vector<allow_marker> allow_markers_in(std::string_view line);

// The marker that holds back a hit with this text: an "allow" among its own
// line's markers, else an "allow-next-line" among the line before's; null
// when none does.
const allow_marker* marker_holding_back(const std::vector<allow_marker>& line_markers,
                                        const std::vector<allow_marker>& before_markers, std::string_view hit_text);

// Whether a hit that begins at column lies in the quoted names of one of
// its line's markers: the marker's own words, not code that hits.
bool in_quoted_names(const std::vector<allow_marker>& line_markers, std::int64_t column);

// The marker that holds back the hits of one rule on its own line,
// velmir: allow "NAME", its name escaped as allow_markers_in reads it.
std::string allow_marker_for(std::string_view rule_name);

}  // namespace velmir::host
