// The file a scan's capture is made in, in the host's private directory,
// and its move to the path where the filter asked for it: the same for
// both roads.
#pragma once

#include <cstddef>
#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

// capture_dir/INDEX.
std::string capture_file_of(const std::string& capture_dir, std::size_t index);

// Moves the capture file to output_path, under the interrupt guard so that
// a cleanup finds it in one place or the other.
host_status place_capture_file(const std::string& capture_file, const std::string& output_path);

}  // namespace velmir::host
