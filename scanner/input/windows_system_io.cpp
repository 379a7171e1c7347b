#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstddef>

#include "scanner/input/system_io.h"

namespace velmir::system_io {

// The C runtime's calls take an unsigned int count; a shorter read or write
// is one the callers already go on from.
namespace {
unsigned int clamped(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<unsigned int>(count); }
}  // namespace

int open_file(const char* path, int flags) { return ::_open(path, flags); }
ssize_t read_file(int fd, void* buffer, std::size_t bytes) { return ::_read(fd, buffer, clamped(bytes)); }
// ReadFile with an offset leaves no position for other threads to race on.
ssize_t read_file_at(int fd, void* buffer, std::size_t bytes, std::size_t offset) {
  const intptr_t handle = ::_get_osfhandle(fd);
  if (handle == -1) return errno = EBADF, -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD got = 0;
  if (::ReadFile(reinterpret_cast<HANDLE>(handle), buffer, clamped(bytes), &got, &at)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  return errno = EIO, -1;
}
ssize_t write_file(int fd, const void* bytes, std::size_t count) { return ::_write(fd, bytes, clamped(count)); }
int close_file(int fd) { return ::_close(fd); }

}  // namespace velmir::system_io
