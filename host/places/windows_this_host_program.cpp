#include "host/places/this_host_program.h"


#include <windows.h>

#include <string>
#include <system_error>

namespace velmir::host {

result<std::filesystem::path> this_host_program() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
      return host_error("cannot tell where velmir-host lies (GetModuleFileNameW failed); give --filter");
    // A name cut to fit is as long as the room it was given.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  std::filesystem::path found(name);
  std::error_code error;
  if (std::filesystem::path resolved = std::filesystem::weakly_canonical(found, error); !error) return resolved;
  return found.lexically_normal();
}

}  // namespace velmir::host
