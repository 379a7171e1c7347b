// Where this very host program lies, from what the system tells: one
// implementation per platform (this_host_program.cpp reads /proc/self/exe
// and AT_EXECFN, windows_this_host_program.cpp its module's file name).
#pragma once

#include <filesystem>

#include "host/error/host_error.h"

namespace velmir::host {

// The host program's absolute path; call it before anything changes the
// current folder.
result<std::filesystem::path> this_host_program();

}  // namespace velmir::host
