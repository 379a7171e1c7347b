// The name of a file that --shard and --diff go by: its path relative to
// the top folder of the work tree (or the current folder outside one),
// "/" between names, however the file was named or reached.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/error/host_error.h"

namespace velmir::host {

// The top folder of the current folder's work tree, or the current folder
// itself when it is in none or git is not installed.
result<std::string> top_folder_for_keys();

// Each file's key: the path of its folder, links resolved, relative to
// top (links resolved too), and its name. A file whose folder is not under top has its
// absolute path, one whose folder cannot be resolved the path as given.
std::vector<std::string> keys_relative_to(const std::string& top, const std::vector<std::string>& files);

// Whether the file of a key lies in one of the folders (paths as given, as
// walked) and is gone from it: nothing is at its place any more. A run that
// walked those folders speaks for such a file, though it checked none.
class gone_from_folders {
 public:
  gone_from_folders(const std::string& top, const std::vector<std::string>& folders);
  bool operator()(std::string_view key) const;

 private:
  std::string top_;                   // resolved
  std::vector<std::string> prefixes_; // the folders' keys, "" or "DIR/"
};

}  // namespace velmir::host
