/*
 * Deletes a path and, for a directory, first all it holds, stopping at the first failure.
 */
#include "host/tree_removal.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/folder_entries.h"

namespace velmir::host {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code remove_tree(const std::string& path) {
  struct stat status;
  // A path already gone counts as removed. lstat does not follow a symbolic link, so the link
  // itself is unlinked and its target stays.
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? std::error_code() : last_error();
  if (!S_ISDIR(status.st_mode)) return ::unlink(path.c_str()) == 0 ? std::error_code() : last_error();
  std::vector<folder_entry> entries;
  if (const std::error_code error = entries_in(path, entries)) return error;
  for (const folder_entry& entry : entries)
    if (const std::error_code error = remove_tree(path + "/" + entry.name)) return error;
  return ::rmdir(path.c_str()) == 0 ? std::error_code() : last_error();
}

}  // namespace velmir::host
