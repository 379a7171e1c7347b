// The first line that marks a file as a velmir baseline. A walk never
// checks such a file (it holds rule names, so it would hit), and a
// baseline is written only over a file that bears it.
#pragma once

#include <string_view>

namespace velmir::host {

inline constexpr std::string_view baseline_header = "velmir baseline 1";

// Whether a file's first bytes begin with that line: after a byte-order
// mark, if any, and ended by LF, CR LF or the end of the bytes.
inline bool starts_as_baseline(std::string_view first_bytes) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (first_bytes.starts_with(byte_order_mark)) first_bytes.remove_prefix(byte_order_mark.size());
  if (!first_bytes.starts_with(baseline_header)) return false;
  const std::string_view rest = first_bytes.substr(baseline_header.size());
  return rest.empty() || rest.starts_with('\n') || rest.starts_with("\r\n");
}

}  // namespace velmir::host
