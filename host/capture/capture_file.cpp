/*
 * Names a capture by its index in the capture folder and moves it to its output path, so that
 * index 3 in /tmp/x is /tmp/x/3.
 */
#include "host/capture/capture_file.h"

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"

namespace velmir::host {

std::string capture_file_of(const std::string& capture_dir, std::size_t index) {
  return capture_dir + "/" + std::to_string(index);
}

host_status place_capture_file(const std::string& capture_file, const std::string& output_path) {
  auto lock = interrupt_guard::hold();
  // The error code is tested inside the lock's scope, so the guard is held for the whole move.
  if (const std::error_code error = platform::replace_file(capture_file, output_path))
    return host_error("cannot place the capture at " + output_path + ": " + error.message());
  return std::nullopt;
}

}  // namespace velmir::host
