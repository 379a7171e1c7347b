#include "host/platform/program_start.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "host/platform/windows_text.h"

namespace velmir::host::platform {

// main's argv went through the active code page, which may not spell a
// name: the command line is read again as the UTF-16 it is.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int index = 1; index < count; ++index) arguments.push_back(utf8(words[index]));
  ::LocalFree(words);
  return arguments;
}

host_status hold_standard_streams() { return std::nullopt; }

// Fails only for a stream that is not open, which then is never used.
void use_binary_standard_streams() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace velmir::host::platform
