/*
 * Walks a path name by name down the tree, creating folders as needed and adding the hits to every
 * folder on the way, the top included; the last name is counted as a file.
 */
#include "host/print/folder_counts.h"

namespace velmir::host {
namespace {

bool is_separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

}  // namespace

void folder_counts::add(std::string_view path, std::size_t hits) {
  folder_count* folder = &top_;
  folder->hits += hits;
  std::size_t start = 0;
  // The leading separators stay with the first name.
  while (start < path.size() && is_separator(path[start])) ++start;
  std::size_t from = 0;
  // Runs one past the last character, so that the end closes the last name: "/a/b.c" gives folder
  // "/a" and file "b.c".
  for (std::size_t at = start; at <= path.size(); ++at) {
    if (at < path.size() && !is_separator(path[at])) continue;
    const std::string_view name = path.substr(from, at - from);
    from = at + 1;
    if (at == path.size()) {
      folder->files[std::string(name)] += hits;
      return;
    }
    // "a//b" is "a/b".
    if (name.empty()) continue;
    folder = &folder->folders[std::string(name)];
    folder->hits += hits;
  }
}

}  // namespace velmir::host
