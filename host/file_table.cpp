#include "host/file_table.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmir::host {
namespace {
constexpr int no_file = -1;
}

file_table::file_table() { descriptors_.fill(no_file); }

file_table::~file_table() { close_all(); }

int* file_table::slot(int16_t handle) {
  if (handle < 0 || handle >= capacity || descriptors_[handle] == no_file) return nullptr;
  return &descriptors_[handle];
}

int16_t file_table::open(const std::string& host_path, int16_t mode) {
  int flags;
  switch (mode) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return -1;
  }
  int16_t handle = 0;
  while (handle < capacity && descriptors_[handle] != no_file) ++handle;
  if (handle == capacity) return -1;

  const int fd = ::open(host_path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  descriptors_[handle] = fd;
  return handle;
}

int16_t file_table::read(int16_t handle, void* buffer, int16_t count) {
  int* fd = slot(handle);
  if (fd == nullptr || buffer == nullptr || count < 0) return -1;
  ssize_t got;
  do {
    got = ::read(*fd, buffer, static_cast<std::size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? int16_t{-1} : static_cast<int16_t>(got);
}

bool file_table::close(int16_t handle) {
  int* fd = slot(handle);
  if (fd == nullptr) return false;
  const int result = ::close(*fd);
  *fd = no_file;
  return result == 0;
}

int file_table::close_all() {
  int closed = 0;
  for (int& fd : descriptors_) {
    if (fd == no_file) continue;
    ::close(fd);
    fd = no_file;
    ++closed;
  }
  return closed;
}

}  // namespace velmir::host
