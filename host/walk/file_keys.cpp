#include "host/walk/file_keys.h"

#include <algorithm>
#include <map>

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
  // Most files share their folder with others: each folder is resolved once.
  std::map<std::string, std::optional<std::string>> folder_keys;
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const std::string& file : files) {
    const std::size_t slash = platform::last_separator(file);
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    auto known = folder_keys.find(folder);
    if (known == folder_keys.end()) {
      const std::optional<std::string> real = platform::resolved_path(folder);
      known = folder_keys.emplace(folder, real ? std::optional(folder_key(real_top, *real)) : std::nullopt).first;
    }
    keys.push_back(known->second ? *known->second + name : file);
  }
  return keys;
}

}  // namespace velmir::host
