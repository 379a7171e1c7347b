// The server's two streams. Reading standard input is the one place that
// differs between systems; writing goes through the C library everywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir::lsp {

// A client that goes away makes the next write fail with EPIPE, rather
// than end the server by a signal before it can say so.
void keep_writes_from_signalling();

// Reads up to `size` bytes of standard input: the count, 0 at its end, or
// -1 on an error (errno tells which).
long read_standard_input(char* buffer, std::size_t size);

// Writes all of `bytes` to standard output and flushes them: 0, or the errno
// value of the failure.
int write_standard_output(std::string_view bytes);

}  // namespace velmir::lsp
