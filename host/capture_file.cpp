/*
 * Builds a capture's path from its index and renames the capture into place, reporting a failure
 * with the output path.
 */
#include "host/capture_file.h"

#include <cstdio>

#include "host/interrupt_guard.h"

namespace velmir::host {

std::string capture_file_of(const std::string& capture_dir, std::size_t index) {
  return capture_dir + "/" + std::to_string(index);
}

host_status place_capture_file(const std::string& capture_file, const std::string& output_path) {
  auto lock = interrupt_guard::hold();
  // rename replaces an existing file at output_path, but cannot cross file systems.
  if (std::rename(capture_file.c_str(), output_path.c_str()) != 0)
    return errno_error("cannot place the capture at " + output_path);
  return std::nullopt;
}

}  // namespace velmir::host
