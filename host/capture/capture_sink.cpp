/*
 * Collects one scan's output, first in the caller's string and then in a file. The write that
 * would pass the limit calls spill(), which makes the file and copies the held bytes into it, so
 * the file keeps the order of the writes; that write and later ones then go straight to the
 * descriptor.
 */
#include "host/capture/capture_sink.h"

#include <cerrno>
#include <new>

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"

namespace velmir::host {

capture_sink::capture_sink(std::string& memory, std::string spill_path, std::size_t memory_limit)
    : memory_(memory), spill_path_(std::move(spill_path)), memory_limit_(memory_limit) {}

capture_sink::~capture_sink() {
  if (fd_ >= 0) platform::close_file(fd_);
}

int capture_sink::write(std::string_view bytes) {
  // With a limit of 10 and 8 bytes held, 2 more still fit, while 3 more spill.
  if (fd_ < 0 && !spill_made_ && memory_.size() + bytes.size() <= memory_limit_) {
    try {
      memory_.append(bytes);
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      return ENOMEM;
    }
    return 0;
  }
  if (fd_ < 0) {
    // The file was made and has since been closed.
    if (spill_made_) return EBADF;
    if (const int error = spill()) return error;
  }
  return velmir::descriptor_sink(fd_).write(bytes);
}

// Made under the interrupt guard, so that a cleanup never misses it.
int capture_sink::spill() {
  {
    auto lock = interrupt_guard::hold();
    fd_ = platform::create_private_file(spill_path_);
    // The first capture to spill makes the captures' folder.
    if (fd_ < 0 && errno == ENOENT) {
      const std::error_code made = platform::make_folder(spill_path_.substr(0, platform::last_separator(spill_path_)));
      // A folder that exists by now serves as well, so the file is tried once more.
      if (!made || made == std::errc::file_exists) fd_ = platform::create_private_file(spill_path_);
    }
  }
  if (fd_ < 0) {
    const int error = errno;
    problem_ = errno_error("cannot make the capture file " + spill_path_, error);
    return error;
  }
  spill_made_ = true;
  const int error = velmir::descriptor_sink(fd_).write(memory_);
  // The swap gives up the string's storage, which clear() may keep.
  std::string().swap(memory_);
  return error;
}

int capture_sink::close() {
  if (fd_ < 0) return 0;
  const int result = velmir::descriptor_sink(fd_).close();
  fd_ = -1;
  return result;
}

}  // namespace velmir::host
