#include "scanner/input/platform_io.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "scanner/input/system_io.h"

namespace velmir::platform_io {

void use_binary_standard_streams() {
  // Fails only for a stream that is not open, which then is never used.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int open_to_read(const char* path, std::size_t& size) {
  // Windows has no FIFO that blocks an open; a folder does not open at all,
  // but is refused here too in case a file system lets it.
  const int fd = system_io::open_file(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
    system_io::close_file(fd);
    return -1;
  }
  size = (info.st_mode & _S_IFMT) == _S_IFREG ? static_cast<std::size_t>(info.st_size) : 0;
  return fd;
}

bool size_of_open_file(int fd, std::size_t& size) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return false;
  size = (info.st_mode & _S_IFMT) == _S_IFREG ? static_cast<std::size_t>(info.st_size) : 0;
  return true;
}

// Windows reads never answer "would wait": nothing to wait for here.
bool wait_readable(int, int) { return false; }

void tell_stderr(std::string_view first, std::string_view second, std::string_view third) {
  std::string line;
  line.append(first).append(second).append(third);
  [[maybe_unused]] const int ignored = ::_write(2, line.data(), static_cast<unsigned>(line.size()));
}

// The C runtime has no memrchr.
const char* find_last(const char* data, std::size_t size, char byte) {
  for (const char* at = data + size; at != data;) {
    if (*--at == byte) return at;
  }
  return nullptr;
}

}  // namespace velmir::platform_io
