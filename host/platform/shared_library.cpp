/*
 * Wraps dlopen, dlsym and dlclose, and turns a failed load into an error with the loader's own
 * text.
 */
#include "host/platform/shared_library.h"

#include <dlfcn.h>

namespace velmir::host::platform {

const char* const filter_library_name = "libvelmirdl.so";

result<void*> load_library(const std::string& path) {
  // dlopen searches the system's library folders for a name without a slash, so "x.so" becomes
  // "./x.so".
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = ::dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = ::dlerror();
    return host_error(text != nullptr ? text : "unknown error");
  }
  return handle;
}

void* library_function(void* library, const char* name) { return ::dlsym(library, name); }

void unload_library(void* library) { ::dlclose(library); }

}  // namespace velmir::host::platform
