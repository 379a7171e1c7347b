// What a program or DLL built for Windows exports and imports, read from
// its image as the system maps it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace velmir::test {

// A DLL that every Windows has: the C runtime and the system's own, never
// one that would have to be shipped beside a program (the C++ runtime,
// libgcc, winpthreads).
inline bool is_system_dll(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string system[] = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "advapi32.dll", "shell32.dll", "user32.dll"};
  return std::find(std::begin(system), std::end(system), name) != std::end(system) || name.starts_with("api-ms-win-");
}

class mapped_image {
 public:
  // Mapped as an image, never run: neither its start-up code nor its imports load.
  explicit mapped_image(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~mapped_image() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  mapped_image(const mapped_image&) = delete;
  mapped_image& operator=(const mapped_image&) = delete;

  bool loaded() const { return module_ != nullptr; }

  std::vector<std::string> exported_names() const {
    std::vector<std::string> names;
    const auto* exports = directory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (exports == nullptr) return names;
    const auto* name_offsets = at<DWORD>(exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(at<char>(name_offsets[i]));
    // An entry point exported by number alone shows as one without a name.
    for (DWORD i = exports->NumberOfNames; i < exports->NumberOfFunctions; ++i) names.emplace_back("#unnamed");
    return names;
  }

  // The manifest that the system reads before the program starts; empty
  // when there is none.
  std::string manifest() const {
    const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), SizeofResource(module_, found));
  }

  std::vector<std::string> imported_dlls() const {
    std::vector<std::string> dlls;
    const auto* import = directory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (; import != nullptr && import->Name != 0; ++import) dlls.emplace_back(at<char>(import->Name));
    return dlls;
  }

 private:
  // The low bits of a module mapped as a resource tell how it was mapped.
  const unsigned char* base() const {
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(module_) & ~std::uintptr_t{3});
  }
  template <typename T>
  const T* at(DWORD offset) const {
    return reinterpret_cast<const T*>(base() + offset);
  }
  template <typename T>
  const T* directory(int entry) const {
    const auto* dos = at<IMAGE_DOS_HEADER>(0);
    const auto* nt = at<IMAGE_NT_HEADERS>(static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& found = nt->OptionalHeader.DataDirectory[entry];
    return found.VirtualAddress == 0 ? nullptr : at<T>(found.VirtualAddress);
  }

  HMODULE module_;
};

}  // namespace velmir::test
