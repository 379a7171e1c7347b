#include "host/walk/file_keys.h"

#include <algorithm>
#include <unordered_map>

#include "host/git/git_work_tree.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// The key of the folder resolved, "" for top itself, "DIR/" below it.
std::string folder_key(const std::string& top, const std::string& resolved_folder) {
  if (resolved_folder == top) return "";
  const std::string top_slash = platform::joined(top, "");
  if (resolved_folder.rfind(top_slash, 0) == 0)
    return platform::with_slashes(resolved_folder.substr(top_slash.size())) + "/";
  return platform::with_slashes(platform::joined(resolved_folder, ""));
}

// Each folder's resolved path, made from its parent's where the system
// allows it: resolving each folder of a walk whole looks again at every
// name on its way.
class folder_resolver {
 public:
  const std::optional<std::string>& operator()(const std::string& folder) {
    const auto known = resolved_.find(folder);
    if (known != resolved_.end()) return known->second;
    std::optional<std::string> real;
    const std::size_t slash = platform::last_separator(folder);
    if (slash != std::string::npos && slash > 0 && slash + 1 < folder.size()) {
      const std::optional<std::string>& parent = (*this)(folder.substr(0, slash));
      real = parent ? platform::resolved_path_in(*parent, folder.substr(slash + 1), folder)
                    : platform::resolved_path(folder);
    } else {
      real = platform::resolved_path(folder);
    }
    // A reference to an element of an unordered_map outlives the map's growth.
    return resolved_.emplace(folder, std::move(real)).first->second;
  }

 private:
  std::unordered_map<std::string, std::optional<std::string>> resolved_;
};

}  // namespace

gone_from_folders::gone_from_folders(const std::string& top, const std::vector<std::string>& folders)
    : top_(platform::resolved_path(top).value_or(top)) {
  for (const std::string& folder : folders)
    if (const std::optional<std::string> real = platform::resolved_path(folder))
      prefixes_.push_back(folder_key(top_, *real));
}

bool gone_from_folders::operator()(std::string_view key) const {
  const bool under = std::any_of(prefixes_.begin(), prefixes_.end(),
                                 [key](const std::string& prefix) { return key.starts_with(prefix); });
  if (!under) return false;
  // A key outside the top folder is an absolute path.
  const std::string native = platform::with_native_separators(std::string(key));
  const std::string path = platform::is_absolute(native) ? native : platform::joined(top_, native);
  platform::file_facts facts;
  return platform::look_at(path, platform::links::not_followed, facts) == std::errc::no_such_file_or_directory;
}

result<std::string> top_folder_for_keys() {
  const result<std::optional<std::string>> root = work_tree_root(".");
  if (!root.ok()) return root.error();
  if (root.value()) return *root.value();
  return std::string(".");
}

std::vector<std::string> keys_relative_to(const std::string& top, const std::vector<std::string>& files) {
  // The top may be "." or a path through links: it is compared resolved.
  const std::string real_top = platform::resolved_path(top).value_or(top);
  folder_resolver resolved;
  // A walk gives the files folder by folder: most share their folder with
  // the file before them, and so its key.
  std::string folder;
  std::optional<std::string> folder_key_made;
  bool first = true;
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const std::string& file : files) {
    const std::size_t slash = platform::last_separator(file);
    const std::string_view folder_here =
        slash == std::string::npos ? std::string_view(".") : std::string_view(file).substr(0, slash == 0 ? 1 : slash);
    if (first || folder_here != folder) {
      first = false;
      folder = folder_here;
      const std::optional<std::string>& real = resolved(folder);
      folder_key_made = real ? std::optional(folder_key(real_top, *real)) : std::nullopt;
    }
    if (!folder_key_made) {
      keys.push_back(file);
      continue;
    }
    const std::string_view name = std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
    std::string& key = keys.emplace_back();
    key.reserve(folder_key_made->size() + name.size());
    key.append(*folder_key_made).append(name);
  }
  return keys;
}

}  // namespace velmir::host
