// Removes a folder with all it holds, for the private directory.
#pragma once

#include <string>
#include <system_error>

namespace velmir::host {

// Holds one descriptor at a time, so that it still works when the host has
// only one left (std::filesystem::remove_all holds one for each level).
// A path that does not exist is no error.
std::error_code remove_tree(const std::string& path);

}  // namespace velmir::host
