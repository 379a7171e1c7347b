/*
 * Lists one folder with the Win32 find calls, appending a name, kind and size for each entry to
 * the caller's vector. The first error met is the one returned, and entries read before it stay in
 * the vector.
 */
#include "host/platform/folder_entries.h"

#include <windows.h>

#include "host/platform/windows_text.h"

namespace velmir::host {
namespace {

// A reparse point is a link, not followed; the listing says nothing of
// devices, which a folder on disk does not hold.
platform::file_kind kind_of(const WIN32_FIND_DATAW& found) {
  // Tested first because a link to a folder can carry the directory attribute too.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return platform::file_kind::link;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return platform::file_kind::folder;
  return platform::file_kind::regular;
}

}  // namespace

std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries) {
  const bool ends_in_separator = !folder.empty() && platform::is_separator(folder.back());
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(platform::wide(folder + (ends_in_separator ? "*" : "\\*")).c_str(),
                                     FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return platform::last_windows_error();
  std::error_code error;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // Widened before the shift, since a DWORD has only 32 bits: high 1 and low 5 give 4294967301.
    const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    entries.push_back({platform::utf8(name), kind_of(found), size});
  } while (::FindNextFileW(search, &found));
  // FindNextFileW returns zero both at the end and on failure; only the error code tells them
  // apart, and it must be read before FindClose can change it.
  if (::GetLastError() != ERROR_NO_MORE_FILES) error = platform::last_windows_error();
  if (!::FindClose(search) && !error) error = platform::last_windows_error();
  return error;
}

}  // namespace velmir::host
