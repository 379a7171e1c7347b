// The name the scanner is given for a source file. A path that a report
// line cannot carry whole (one that holds a field separator or a line end,
// or one longer than its alias, which leaves the report line less room
// before the filter cuts it) is named by its alias; any other path, and an
// empty one, by itself, so that its report lines keep the bytes they always
// had.
#pragma once

#include <cstddef>
#include <string>

namespace velmir::host {

// alias_dir/INDEX: the same name whichever road scans the file.
inline std::string alias_of(const std::string& alias_dir, std::size_t index) {
  return alias_dir + "/" + std::to_string(index);
}

inline bool is_named_by_alias(const std::string& source, const std::string& alias) {
  return !source.empty() &&
         (source.size() > alias.size() || source.find_first_of("~\r\n") != std::string::npos);
}

}  // namespace velmir::host
