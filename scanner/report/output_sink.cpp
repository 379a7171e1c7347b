/*
 * Delivers report bytes to a descriptor or a string, turning each failure into an errno value.
 */
#include "scanner/report/output_sink.h"

#include <cerrno>
#include <new>

#include "scanner/input/system_io.h"

namespace velmir {

int descriptor_sink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop goes on with the rest.
    ssize_t written = system_io::write_file(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) return errno;
    } else if (written == 0) {
      // Zero bytes written sets no errno, and retrying could loop forever.
      return EIO;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  return 0;
}

int descriptor_sink::close() {
  // An interrupted close is not repeated, since the descriptor may already be released.
  if (system_io::close_file(fd_) != 0 && errno != EINTR) return errno;
  return 0;
}

int memory_sink::write(std::string_view bytes) {
  try {
    bytes_.append(bytes);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}

}  // namespace velmir
