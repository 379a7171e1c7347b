// Reading a folder's entries whole, closing it again before any of them is
// looked into, so that a walk of a tree (the source walk, the removal of
// the private directory) holds one descriptor at a time.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "host/platform/file_access.h"

namespace velmir::host {

// A name in a folder with what the listing tells of it, so that most
// entries need no look of their own.
struct folder_entry {
  std::string name;
  platform::file_kind kind;  // unknown where the file system does not say
  std::uint64_t hint;        // the file's file_identity::hint
};

// Adds the entries of folder but "." and ".." to entries, in the order the
// system gives them. The entries read before an error are kept.
std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries);

}  // namespace velmir::host
