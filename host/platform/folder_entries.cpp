#include "host/platform/folder_entries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "host/platform/long_path.h"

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

// A folder whose path is too long to open whole: through its parent.
DIR* open_deep_folder(const std::string& folder) {
  std::string name;
  const int parent = platform::open_parent_in_pieces(folder, name);
  if (parent < 0) return nullptr;
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = errno;
  ::close(parent);
  DIR* directory = fd < 0 ? nullptr : ::fdopendir(fd);
  if (fd >= 0 && directory == nullptr) {
    const int fdopen_error = errno;
    ::close(fd);
    errno = fdopen_error;
  } else if (fd < 0) {
    errno = error;
  }
  return directory;
}

}  // namespace

std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries) {
  const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr && errno == ENAMETOOLONG) directory = open_deep_folder(folder);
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
