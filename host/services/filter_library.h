// The filter library, loaded for the whole invocation.
#pragma once

#include <memory>
#include <string>

#include "filter/host_interface.h"
#include "host/error/host_error.h"

namespace velmir::host {

class filter_library {
 public:
  // Loads it and finds RUN. A path without a folder is taken from the
  // current folder, never searched for along the library path.
  static result<std::unique_ptr<filter_library>> load(const std::string& path);
  // Another instance of the library at path, loaded from a copy of it
  // made in folder under its own name after prefix: a second load of one
  // path would give the one instance, globals and all. The copy is removed
  // once loaded where the system allows that, else with the folder.
  static result<std::unique_ptr<filter_library>> load_copy(const std::string& path, const std::string& folder,
                                                           const std::string& prefix);

  // Calls WEP, when the library has one, and unloads it.
  ~filter_library();
  filter_library(const filter_library&) = delete;
  filter_library& operator=(const filter_library&) = delete;

  int16_t run(const filter_request& request) const;

 private:
  using run_function = int16_t(VELMIR_CALL*)(const filter_request*);
  using wep_function = int16_t(VELMIR_CALL*)(int16_t);
  filter_library(void* handle, run_function run, wep_function wep)
      : handle_(handle), run_(run), wep_(wep) {}

  void* handle_;
  run_function run_;
  wep_function wep_;
};

}  // namespace velmir::host
