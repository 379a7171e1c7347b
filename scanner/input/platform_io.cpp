/*
 * Opens, examines and waits on descriptors with POSIX calls, and adds a backward byte search and a
 * one-call write to standard error. Opening and closing pass through system_io, while the other
 * calls go straight to the system. A size of 0 stands for an empty regular file as well as for a
 * pipe or device.
 */
#include "scanner/input/platform_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "scanner/input/system_io.h"

namespace velmir::platform_io {

void use_binary_standard_streams() {}

int open_to_read(const char* path, std::size_t& size) {
  const int fd = system_io::open_file(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // POSIX lets a folder be opened read-only, so it is refused here. The caller gets only -1, so fd
  // must be closed before returning.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    system_io::close_file(fd);
    return -1;
  }
  // Non-blocking was only for the open itself; reads may wait for a writer.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    system_io::close_file(fd);
    return -1;
  }
  size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return fd;
}

bool size_of_open_file(int fd, std::size_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return true;
}

bool wait_readable(int fd, int stop_fd) {
  pollfd watched[] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  int ready;
  do ready = ::poll(watched, 2, -1);
  while (ready < 0 && errno == EINTR);
  // Any event on stop_fd, a hang-up included, wins even when fd is readable too.
  return ready > 0 && watched[1].revents == 0;
}

void tell_stderr(std::string_view first, std::string_view second, std::string_view third) {
  const iovec parts[] = {
      {const_cast<char*>(first.data()), first.size()},
      {const_cast<char*>(second.data()), second.size()},
      {const_cast<char*>(third.data()), third.size()},
  };
  [[maybe_unused]] const ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
}

const char* find_last(const char* data, std::size_t size, char byte) {
  return static_cast<const char*>(::memrchr(data, byte, size));
}

}  // namespace velmir::platform_io
