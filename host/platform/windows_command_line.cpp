#include "host/platform/windows_command_line.h"

#include <string_view>

namespace velmir::host::platform {
namespace {

// Quoted when it is empty or holds a blank or a quote; backslashes doubled
// only where a quote follows them.
std::wstring quoted_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t letter : argument) {
    if (letter == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(letter == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    quoted += letter;
    backslashes = 0;
  }
  // Before the closing quote they are doubled too.
  quoted.append(2 * backslashes, L'\\');
  return quoted += L'"';
}

}  // namespace

std::wstring command_line_of(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    if (!line.empty()) line += L' ';
    line += quoted_argument(argument);
  }
  return line;
}

}  // namespace velmir::host::platform
