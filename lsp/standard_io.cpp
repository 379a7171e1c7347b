/*
 * Moves raw protocol bytes between the process and its standard streams, reporting failures
 * through errno values.
 */
#include "lsp/standard_io.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmir::lsp {

void prepare_standard_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

long read_standard_input(char* buffer, std::size_t size) {
#ifdef _WIN32
  // _read takes at most INT_MAX bytes a call; a short read is allowed.
  return _read(0, buffer, size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size));
#else
  for (;;) {
    const ssize_t got = ::read(0, buffer, size);
    // A signal that interrupts the read is no error: it is tried again.
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

int write_standard_output(std::string_view bytes) {
  // fwrite need not set errno, so a stale value is cleared first and EIO stands in when none is
  // set.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
    return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace velmir::lsp
