// Reading a folder's entries whole, closing it again before any of them is
// looked into, so that a walk of a tree (the source walk, the removal of
// the private directory) holds one descriptor at a time.
#pragma once

#include <sys/types.h>

#include <string>
#include <system_error>
#include <vector>

namespace velmir::host {

// A name in a folder with what readdir tells of it, so that most entries
// need no lstat of their own.
struct folder_entry {
  std::string name;
  unsigned char type;  // DT_*, DT_UNKNOWN where the file system does not say
  ino_t inode;
};

// Adds the entries of folder but "." and ".." to entries, in the order the
// system gives them. The entries read before an error are kept.
std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries);

}  // namespace velmir::host
