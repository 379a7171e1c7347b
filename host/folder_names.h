// Reading a folder's names whole, for the removal of the private directory,
// which so holds one descriptor at a time.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace velmir::host {

// Adds the names in folder but "." and ".." to names, in the order the
// system gives them, and closes the folder again before any of them is
// looked into, so that a walk holds one descriptor at a time. The names read
// before an error are kept.
std::error_code names_in(const std::string& folder, std::vector<std::string>& names);

}  // namespace velmir::host
