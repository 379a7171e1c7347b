/*
 * Gives out small handles for two kinds of open file, a system descriptor or a capture held in
 * memory, and reads both through one call. Opening takes the lowest free slot; reading and closing
 * look the slot up again, and closing resets it so that its handle can be given out anew.
 */
#include "host/file_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmir::host {

file_table::file_table() = default;

file_table::~file_table() { close_all(); }

file_table::open_file* file_table::slot(int16_t handle) {
  // The range is tested before the array is indexed; a handle already closed gives null just as
  // one out of range does.
  if (handle < 0 || handle >= capacity || !files_[handle].in_use()) return nullptr;
  return &files_[handle];
}

int16_t file_table::free_handle() const {
  int16_t handle = 0;
  while (handle < capacity && files_[handle].in_use()) ++handle;
  return handle == capacity ? int16_t{-1} : handle;
}

namespace {

// The open flags of a filter's mode, or -1 for a bad one.
int flags_of(int16_t mode) {
  switch (mode) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
  }
}

}  // namespace

int16_t file_table::open(const std::string& host_path, int16_t mode) {
  const int flags = flags_of(mode);
  if (flags < 0) return -1;
  const int16_t handle = free_handle();
  if (handle < 0) return -1;

  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The type is
  // then tested on the descriptor, not the path, so the file tested is the one that gets read.
  const int fd = ::open(host_path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  files_[handle].fd = fd;
  return handle;
}

int16_t file_table::open(memory_captures::bytes capture, int16_t mode) {
  const int flags = flags_of(mode);
  if (capture == nullptr || flags < 0) return -1;
  const int16_t handle = free_handle();
  if (handle < 0) return -1;
  files_[handle].capture = std::move(capture);
  files_[handle].offset = 0;
  files_[handle].readable = flags != O_WRONLY;
  return handle;
}

int16_t file_table::read(int16_t handle, void* buffer, int16_t count) {
  open_file* file = slot(handle);
  if (file == nullptr || buffer == nullptr || count < 0) return -1;
  if (file->capture != nullptr) {
    if (!file->readable) return -1;
    // The offset grows only by what was copied, so the subtraction cannot wrap. With 10 bytes
    // captured, offset 8 and count 5, this read gives 2 bytes and the next gives 0.
    const std::size_t got = std::min(static_cast<std::size_t>(count), file->capture->size() - file->offset);
    std::memcpy(buffer, file->capture->data() + file->offset, got);
    file->offset += got;
    return static_cast<int16_t>(got);
  }
  ssize_t got;
  // A signal may interrupt the read before any byte arrives; that is no failure, so the read is
  // tried again.
  do {
    got = ::read(file->fd, buffer, static_cast<std::size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? int16_t{-1} : static_cast<int16_t>(got);
}

bool file_table::close(int16_t handle) {
  open_file* file = slot(handle);
  if (file == nullptr) return false;
  // A capture has no descriptor, so closing it succeeds. The slot is cleared even when ::close
  // fails, so the same descriptor is not closed twice.
  const int result = file->fd >= 0 ? ::close(file->fd) : 0;
  *file = open_file{};
  return result == 0;
}

int file_table::close_all() {
  int closed = 0;
  for (open_file& file : files_) {
    if (!file.in_use()) continue;
    if (file.fd >= 0) ::close(file.fd);
    file = open_file{};
    ++closed;
  }
  return closed;
}

}  // namespace velmir::host
