/*
 * Forwards each call to its POSIX counterpart, so short counts, -1 and errno reach the caller as
 * the system gave them; going on after EINTR is the caller's part.
 */
#include "scanner/input/system_io.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmir::system_io {

int open_file(const char* path, int flags) { return ::open(path, flags); }
ssize_t read_file(int fd, void* buffer, std::size_t bytes) { return ::read(fd, buffer, bytes); }
ssize_t read_file_at(int fd, void* buffer, std::size_t bytes, std::size_t offset) {
  return ::pread(fd, buffer, bytes, static_cast<off_t>(offset));
}
ssize_t write_file(int fd, const void* bytes, std::size_t count) { return ::write(fd, bytes, count); }
int close_file(int fd) { return ::close(fd); }

}  // namespace velmir::system_io
