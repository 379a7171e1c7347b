// A command line for CreateProcessW, quoted so that CommandLineToArgvW (and
// the C runtime's start-up) reads the same arguments back. Never given to
// cmd.exe, whose rules differ. Only in the Windows build.
#pragma once

#include <string>
#include <vector>

namespace velmir::host::platform {

// The first argument, the program, must hold no quote: the rules read it
// without escapes.
std::wstring command_line_of(const std::vector<std::wstring>& arguments);

}  // namespace velmir::host::platform
