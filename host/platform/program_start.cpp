#include "host/platform/program_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/platform/file_access.h"

namespace velmir::host::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

host_status hold_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number: this one, as those below are held.
    if (::open(null_device, O_RDONLY) < 0)
      return errno_error(std::string("cannot open ") + null_device + " for a closed standard stream");
  }
  return std::nullopt;
}

void use_binary_standard_streams() {}

}  // namespace velmir::host::platform
