// DOS-style paths from the filter, mapped onto the host's private directory.
#pragma once

#include <string>
#include <string_view>

namespace velmir::host {

struct dos_path_mapping {
  std::string host_path;  // set when the path was accepted
  std::string refusal;    // why the path was refused; empty when accepted
  bool accepted() const { return refusal.empty(); }
};

// Maps an absolute path on drive C: ("c:\folder\name") to the same names
// under drive_c_root, folders separated by "/". Drive letters and names are
// case-insensitive, as on DOS, so letters are folded to lower case. Anything
// that could leave drive_c_root is refused: no drive or another drive, a
// drive-relative path, "..", empty names and names holding "/".
dos_path_mapping map_dos_path(std::string_view dos_path, std::string_view drive_c_root);

}  // namespace velmir::host
