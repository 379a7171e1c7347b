#include "host/services/filter_library.h"

#include <cerrno>
#include <vector>

#include "host/services/filter_call_guard.h"
#include "host/platform/file_access.h"
#include "host/platform/shared_library.h"
#include "host/process/interrupt_guard.h"

namespace velmir::host {
namespace {

// What the exit procedure is told: the library is being freed, not the
// whole system ending.
constexpr int16_t wep_free_library = 0;

// A copy that its owner alone may read; false when any read, write or
// close failed, and then the copy is removed.
bool copied(const std::string& from, const std::string& to) {
  const int in = platform::open_to_read(from);
  if (in < 0) return false;
  // Made in the private directory, which the cleanup must not race.
  auto lock = interrupt_guard::hold();
  const int out = platform::create_private_file(to);
  lock.unlock();
  bool done = out >= 0;
  std::vector<char> buffer(1 << 16);
  for (ssize_t got; done && (got = platform::read_some(in, buffer.data(), buffer.size())) != 0;) {
    done = got > 0;
    for (ssize_t at = 0; done && at < got;) {
      const ssize_t wrote = platform::write_some(out, buffer.data() + at, static_cast<std::size_t>(got - at));
      done = wrote > 0;
      at += wrote;
    }
  }
  // Read-only: a failing close loses nothing.
  platform::close_file(in);
  if (out >= 0 && platform::close_file(out) != 0) done = false;
  if (!done && out >= 0) platform::remove_file(to);
  return done;
}

}  // namespace

result<std::unique_ptr<filter_library>> filter_library::load_copy(const std::string& path, const std::string& folder,
                                                                 const std::string& prefix) {
  const std::string copy = platform::joined(folder, prefix + path.substr(platform::last_separator(path) + 1));
  if (!copied(path, copy)) return host_error("cannot copy the filter library " + path + " to " + copy);
  result<std::unique_ptr<filter_library>> loaded = load(copy);
  // A loaded library needs no file on Linux; Windows keeps it until it is
  // unloaded, and the folder's removal takes it then.
  platform::remove_file(copy);
  return loaded;
}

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
