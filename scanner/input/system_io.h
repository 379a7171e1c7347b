// The scanner's only contact with the operating system's files. The tests
// link a version of these that fails on demand.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace velmir::system_io {

int open_file(const char* path, int flags);
ssize_t read_file(int fd, void* buffer, std::size_t bytes);
// Reads at `offset` without moving the read position, so that threads may
// share one descriptor.
ssize_t read_file_at(int fd, void* buffer, std::size_t bytes, std::size_t offset);
ssize_t write_file(int fd, const void* bytes, std::size_t count);
int close_file(int fd);

}  // namespace velmir::system_io
