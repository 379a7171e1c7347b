#include "lsp/standard_io.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace velmir::lsp {

void keep_writes_from_signalling() { std::signal(SIGPIPE, SIG_IGN); }

long read_standard_input(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(0, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

int write_standard_output(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
    return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace velmir::lsp
