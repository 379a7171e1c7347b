#include "host/platform/folder_entries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace velmir::host {
namespace {

platform::file_kind kind_of(unsigned char type) {
  switch (type) {
    case DT_REG: return platform::file_kind::regular;
    case DT_DIR: return platform::file_kind::folder;
    case DT_LNK: return platform::file_kind::link;
    case DT_UNKNOWN: return platform::file_kind::unknown;
    default: return platform::file_kind::other;
  }
}

}  // namespace

std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries) {
  const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return last_error();
  std::error_code error;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) error = last_error();
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      entries.push_back({entry->d_name, kind_of(entry->d_type), static_cast<std::uint64_t>(entry->d_ino)});
  }
  if (::closedir(directory) != 0 && !error) error = last_error();
  return error;
}

}  // namespace velmir::host
