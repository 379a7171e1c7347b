#include "host/process/tree_removal.h"

#include <vector>

#include "host/platform/folder_entries.h"
#include "host/platform/file_access.h"

namespace velmir::host {

namespace {

// Gone already is removed: a thread may remove a file of its own in the tree
// while the tree is removed on the way out.
std::error_code unless_gone(std::error_code error) {
  // Success asks no category: with one descriptor left the sanitizers'
  // check of the category's virtual call cannot run.
  if (!error || error == std::errc::no_such_file_or_directory) return {};
  return error;
}

}  // namespace

std::error_code remove_tree(const std::string& path) {
  platform::file_facts facts;
  if (const std::error_code error = platform::look_at(path, platform::links::not_followed, facts))
    return unless_gone(error);
  if (facts.kind != platform::file_kind::folder) return unless_gone(platform::remove_file(path));
  std::vector<folder_entry> entries;
  if (const std::error_code error = entries_in(path, entries)) return error;
  for (const folder_entry& entry : entries)
    if (const std::error_code error = remove_tree(platform::joined(path, entry.name))) return error;
  return platform::remove_folder(path);
}

}  // namespace velmir::host
