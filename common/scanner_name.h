// The name the scanner is given for a source file. A path that a report
// line cannot carry whole (one that holds a field separator or a line end,
// or one longer than its alias, which leaves the report line less room
// before the filter cuts it) is named by its alias; any other path, and an
// empty one, by itself, so that its report lines keep the bytes they always
// had.
#pragma once

#include <cstddef>
#include <string>

namespace velmir::common {

// The host's private directory under base, as the template it is made
// from: on POSIX systems the name made is just as long.
inline std::string private_dir_template(const std::string& base) { return base + "/velmir-host-XXXXXX"; }

// The folder of the aliases in the host's private directory.
inline std::string alias_folder_of(const std::string& private_dir) { return private_dir + "/s"; }

// alias_dir/INDEX: the same name whichever road scans the file.
inline std::string alias_of(const std::string& alias_dir, std::size_t index) {
  return alias_dir + "/" + std::to_string(index);
}

// The alias of a file the host checks alone, with its private directory
// under base: the language server gives the scanner the name the host
// would, so that the filter's cut of a long report line falls alike.
inline std::string lone_file_alias(const std::string& base) {
  return alias_of(alias_folder_of(private_dir_template(base)), 0);
}

inline bool is_named_by_alias(const std::string& source, const std::string& alias) {
  return !source.empty() &&
         (source.size() > alias.size() || source.find_first_of("~\r\n") != std::string::npos);
}

}  // namespace velmir::common
