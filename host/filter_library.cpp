/*
 * Loads a filter as a shared library, finds its RUN function and its optional WEP, and calls both
 * under a filter_call_guard. The guard must be installed before the library is loaded, and the
 * destructor calls WEP before dlclose, while the library's code is still mapped.
 */
#include "host/filter_library.h"

#include <dlfcn.h>

#include "host/filter_call_guard.h"

namespace velmir::host {
namespace {

// What the exit procedure is told: the library is being freed, not the
// whole system ending.
constexpr int16_t wep_free_library = 0;

std::string last_dl_error() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

result<std::unique_ptr<filter_library>> filter_library::load(const std::string& path) {
  if (!filter_call_guard::install()) {
    return host_error("cannot watch the filter's calls: out of memory");
  }
  // dlopen looks for a name without a slash in the system's library folders, so "blur.so" becomes
  // "./blur.so" to be taken from the current folder.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW binds functions at once, so a missing one fails here and not in the middle of a run.
  void* handle = ::dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return host_error("cannot load the filter library " + path + ": " + last_dl_error());
  }
  auto run = reinterpret_cast<run_function>(::dlsym(handle, "RUN"));
  if (run == nullptr) {
    ::dlclose(handle);
    return host_error("the filter library " + path + " has no RUN");
  }
  auto wep = reinterpret_cast<wep_function>(::dlsym(handle, "WEP"));
  return std::unique_ptr<filter_library>(new filter_library(handle, run, wep));
}

int16_t filter_library::run(const filter_request& request) const {
  const filter_call_guard guard("during a run");
  return run_(&request);
}

filter_library::~filter_library() {
  if (wep_ != nullptr) {
    const filter_call_guard guard("while it was unloaded");
    wep_(wep_free_library);
  }
  ::dlclose(handle_);
}

}  // namespace velmir::host
