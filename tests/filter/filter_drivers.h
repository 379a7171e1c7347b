// The two ways the tests drive the filter: as code linked into the test,
// and through the built shared library, loaded as a host would load it.
#pragma once

#ifdef _WIN32
#include "windows_library.h"
#else
#include <dlfcn.h>
#endif

#include <ostream>
#include <string>

#include "host_interface.h"

namespace velmir::test {

using run_entry = int16_t(VELMIR_CALL*)(const filter_request*);
using wep_entry = int16_t(VELMIR_CALL*)(int16_t);

struct entry_points {
  run_entry run = nullptr;
  wep_entry wep = nullptr;
  std::string problem;  // why the entry points are missing, or ""
};

inline entry_points linked_entry_points() { return {&RUN, &WEP, ""}; }

inline entry_points loaded_entry_points() {
  static const entry_points loaded = [] {
    entry_points found;
#ifdef _WIN32
    const HMODULE library = load_filter_library();
    if (library == nullptr) {
      found.problem = "cannot load velmirdl.dll: error " + std::to_string(GetLastError());
      return found;
    }
    found.run = reinterpret_cast<run_entry>(reinterpret_cast<void*>(GetProcAddress(library, "RUN")));
    found.wep = reinterpret_cast<wep_entry>(reinterpret_cast<void*>(GetProcAddress(library, "WEP")));
#else
    void* library = dlopen(VELMIRDL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      found.problem = dlerror();
      return found;
    }
    found.run = reinterpret_cast<run_entry>(dlsym(library, "RUN"));
    found.wep = reinterpret_cast<wep_entry>(dlsym(library, "WEP"));
#endif
    if (found.run == nullptr || found.wep == nullptr) found.problem = "RUN or WEP not exported";
    return found;
  }();
  return loaded;
}

struct filter_driver {
  const char* name;
  entry_points (*entry)();
};

inline const filter_driver drivers[] = {
    {"Linked", &linked_entry_points},
    {"Loaded", &loaded_entry_points},
};

inline std::string driver_name(const filter_driver& driver) { return driver.name; }
inline void PrintTo(const filter_driver& driver, std::ostream* out) { *out << driver.name; }

}  // namespace velmir::test
