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
int open_deep_folder(const std::string& folder) {
  std::string name;
  const int parent = platform::open_parent_in_pieces(folder, name);
  if (parent < 0) return -1;
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = errno;
  ::close(parent);
  errno = error;
  return fd;
}

}  // namespace

// The listing is read straight into a buffer of our own: opendir would
// cost a look at the folder and an allocation each, for every folder of
// a walk.
std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries) {
  const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENAMETOOLONG) fd = open_deep_folder(folder);
  if (fd < 0) return last_error();
  std::error_code error;
  alignas(dirent64) char listing[32768];
  while (true) {
    const ssize_t got = ::getdents64(fd, listing, sizeof listing);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = last_error();
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        entries.push_back({entry->d_name, kind_of(entry->d_type), static_cast<std::uint64_t>(entry->d_ino)});
    }
  }
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

}  // namespace velmir::host
