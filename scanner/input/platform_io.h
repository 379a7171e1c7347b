// What the scanner needs of its system besides the calls of system_io: one
// implementation file per platform (platform_io.cpp for POSIX systems,
// windows_platform_io.cpp). Opening still goes through system_io, so the
// fault tests count it.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir::platform_io {

// Standard input, output and error pass every byte unchanged: the report
// writes its own CR LF, and Windows would add a byte 13 before each byte 10.
void use_binary_standard_streams();

// A descriptor open to read the file at `path`, or -1 when it cannot be
// opened or names a folder. Never blocks on a FIFO that has no writer (its
// reads may wait for one). `size` gets the file's size when it is a regular
// file, else 0.
int open_to_read(const char* path, std::size_t& size);

// The size of the open file `fd` when it is a regular file, else 0; false
// when the descriptor cannot be examined.
bool size_of_open_file(int fd, std::size_t& size);

// After a read of `fd` that would have waited: waits until `fd` or `stop_fd`
// is readable, and tells whether `fd` may be read again (false once stop_fd
// is readable, or the wait failed, with errno set).
bool wait_readable(int fd, int stop_fd);

// Writes the three pieces to standard error in one call. Unchecked: nothing
// is left to report its failure to.
void tell_stderr(std::string_view first, std::string_view second, std::string_view third);

// The last `byte` in [data, data + size), or null.
const char* find_last(const char* data, std::size_t size, char byte);

}  // namespace velmir::platform_io
