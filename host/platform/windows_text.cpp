/*
 * Converts text between UTF-8 and UTF-16 and turns the thread's last Windows error into a
 * std::error_code. Each conversion asks the system twice, first for the length and then to fill a
 * string of that length. The error must be fetched before another system call replaces it.
 */
#include "host/platform/windows_text.h"

#include <windows.h>

namespace velmir::host::platform {

std::wstring wide(const std::string& text) {
  // The system call rejects a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // An explicit size keeps a terminator out of the count: the bytes C3 A9 give length 1.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, converted.data(), length);
  return converted;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, converted.data(), length, nullptr, nullptr);
  return converted;
}

std::error_code last_windows_error() {
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_DIR_NOT_EMPTY: return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
    // Keeps the Windows number, so that message() can look up the system's words.
    default: return {static_cast<int>(error), std::system_category()};
  }
}

}  // namespace velmir::host::platform
