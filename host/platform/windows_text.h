// The host's strings are UTF-8; Windows takes and gives paths in UTF-16.
// Only in the Windows build.
#pragma once

#include <string>
#include <system_error>

namespace velmir::host::platform {

// Bytes that are no UTF-8 become U+FFFD, so that such a name is not found
// rather than found under another name.
std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);

// GetLastError() as an error code, with the system's words as its message;
// the usual ones as the generic errors that the host compares with.
std::error_code last_windows_error();

}  // namespace velmir::host::platform
