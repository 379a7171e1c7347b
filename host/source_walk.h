// The source files to check, from the paths on the command line.
#pragma once

#include <string>
#include <vector>

namespace velmir::host {

struct walked_sources {
  std::vector<std::string> files;   // in the order they are checked
  std::vector<std::string> errors;  // folders that could not be read, and why
};

// A path that is a directory (or a symbolic link to one) is walked: its
// regular files, in byte-wise order of their paths, with hidden names and
// files that hold a byte 0 in their first 8 KiB left out and symbolic
// links not followed, and the rule file left out too, so that a walk of the
// folder that holds it does not check the rules against themselves. Any
// other path is taken as it is, so that the scanner reports one that does
// not exist.
walked_sources walk_sources(const std::vector<std::string>& paths, const std::string& rules);

}  // namespace velmir::host
