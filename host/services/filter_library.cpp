#include "host/services/filter_library.h"

#include <cerrno>

#include "host/services/filter_call_guard.h"
#include "host/platform/file_access.h"
#include "host/platform/shared_library.h"

namespace velmir::host {
namespace {

// What the exit procedure is told: the library is being freed, not the
// whole system ending.
constexpr int16_t wep_free_library = 0;

}  // namespace

result<std::unique_ptr<filter_library>> filter_library::load(const std::string& path) {
  if (!filter_call_guard::install()) {
    return host_error("cannot watch the filter's calls: out of memory");
  }
  const result<void*> loaded = platform::load_library(path);
  if (!loaded.ok()) {
    const bool no_descriptor = errno == EMFILE || errno == ENFILE;
    return host_error("cannot load the filter library " + path + ": " + loaded.error().message() +
                      (no_descriptor ? platform::open_file_limit_note() : std::string()));
  }
  void* handle = loaded.value();
  auto run = reinterpret_cast<run_function>(platform::library_function(handle, "RUN"));
  if (run == nullptr) {
    platform::unload_library(handle);
    return host_error("the filter library " + path + " has no RUN");
  }
  auto wep = reinterpret_cast<wep_function>(platform::library_function(handle, "WEP"));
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
  platform::unload_library(handle_);
}

}  // namespace velmir::host
