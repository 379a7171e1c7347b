// The server's two streams. Reading standard input is the one place that
// differs between systems; writing goes through the C library everywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir::lsp {

// Readies the streams for the protocol: a client that goes away makes the
// next write fail with EPIPE, rather than end the server by a signal before
// it can say so; and on Windows both pass every byte unchanged, since
// Content-Length counts them.
void prepare_standard_streams();

// Reads up to `size` bytes of standard input: the count, 0 at its end, or
// -1 on an error (errno tells which).
long read_standard_input(char* buffer, std::size_t size);

// Writes all of `bytes` to standard output and flushes them: 0, or the errno
// value of the failure.
int write_standard_output(std::string_view bytes);

}  // namespace velmir::lsp
