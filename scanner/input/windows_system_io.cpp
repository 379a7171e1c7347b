#include <io.h>

#include <climits>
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
ssize_t write_file(int fd, const void* bytes, std::size_t count) { return ::_write(fd, bytes, clamped(count)); }
int close_file(int fd) { return ::_close(fd); }

}  // namespace velmir::system_io
