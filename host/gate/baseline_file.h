// Reading a baseline file, and writing one so that a failure at any step
// leaves the old file as it was.
#pragma once

#include <string>

#include "host/gate/baseline.h"
#include "host/error/host_error.h"

namespace velmir::host {

result<baseline_entries> read_baseline(const std::string& path);

// Whether a baseline may be written at path, asked before anything is
// checked: where a file stands, it must be a velmir baseline (so that a
// slip of the command line never replaces a source or the rule file) and
// must not be the rule file at rules.
host_status check_baseline_target(const std::string& path, const std::string& rules);

// Writes to a temporary file in the same folder, syncs it to the disk and
// renames it over path (host/process/replacing_file.h).
host_status write_baseline(const std::string& path, const baseline_entries& entries);

}  // namespace velmir::host
