// Paths of PATH_MAX bytes or more, which the system refuses whole
// (ENAMETOOLONG), as in a tree nested deeper than that: such a path is
// followed a piece at a time, each piece shorter than the limit and
// relative to the folder that the pieces before it lead to.
#pragma once

#include <string>

namespace velmir::host::platform {

// The folder that holds the last name of path, open (O_PATH), and that
// name; -1 with errno set. The caller closes the folder.
int open_parent_in_pieces(const std::string& path, std::string& name);

}  // namespace velmir::host::platform
