// Loading a shared library by its path, one implementation file per
// platform (shared_library.cpp for POSIX systems, windows_shared_library.cpp).
#pragma once

#include <string>

#include "host/error/host_error.h"

namespace velmir::host::platform {

// The file name of the filter library on this system.
extern const char* const filter_library_name;

// Loads the library at path, with what it needs resolved now. A path
// without a folder is taken from the current folder, never searched for.
result<void*> load_library(const std::string& path);
// The address of the function exported as name, or null.
void* library_function(void* library, const char* name);
void unload_library(void* library);

}  // namespace velmir::host::platform
