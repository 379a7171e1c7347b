#include "host/platform/shared_library.h"

#include <windows.h>

#include "host/platform/windows_text.h"

namespace velmir::host::platform {

const char* const filter_library_name = "velmirdl.dll";

// By its full path, and the DLLs it needs from its own folder or the
// system's only: never from the current folder or along PATH.
result<void*> load_library(const std::string& path) {
  const std::wstring given = wide(path);
  const DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (length == 0) return host_error(last_windows_error().message());
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return host_error(last_windows_error().message());
  full.resize(written);
  HMODULE library =
      ::LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return host_error(last_windows_error().message());
  return reinterpret_cast<void*>(library);
}

void* library_function(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload_library(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace velmir::host::platform
