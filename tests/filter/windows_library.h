// The built filter DLL, loaded as a host loads it: by its full path, beside
// this test program (the build puts every deliverable side by side), with no
// search of the current folder.
#pragma once

#include <windows.h>

#include <string>

namespace velmir::test {

inline std::wstring filter_library_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"velmirdl.dll";
}

inline HMODULE load_filter_library() {
  return LoadLibraryExW(filter_library_path().c_str(), nullptr,
                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace velmir::test
