// The regular files of a folder's whole tree, its folders read on several
// threads at once where the tree is large enough to pay for them. What it
// gives is the same for any number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/error/host_error.h"
#include "host/platform/file_access.h"

namespace velmir::host {

struct tree_files {
  std::vector<std::string> paths;    // in walk order
  std::vector<std::uint64_t> hints;  // each file's file_identity::hint, from its folder's listing
  std::vector<host_error> errors;    // a folder's own before those of the folders in it, in walk order
};

// The regular files under folder, links not followed, but those with a
// hidden name or in a hidden folder and those of left_out, in walk order:
// each folder's entries sorted by name, a folder's name with "/" after it,
// which is the byte-wise order of the whole paths. threads: how many
// folders at most are read at once.
tree_files files_in_tree(const std::string& folder, const std::vector<platform::file_identity>& left_out,
                         int threads);

}  // namespace velmir::host
