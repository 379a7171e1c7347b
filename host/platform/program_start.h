// What the host takes from its system at start, one implementation file
// per platform (program_start.cpp for POSIX systems,
// windows_program_start.cpp).
#pragma once

#include <string>
#include <vector>

#include "host/error/host_error.h"

namespace velmir::host::platform {

// The arguments after the program's name, in UTF-8 (Windows hands them
// over in UTF-16; main's are in the active code page).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Standard input, output and error each hold a descriptor: one closed at
// start gets the null device, read-only, so that no file the host opens
// later takes its number (to be read as the input or written as the
// output), and a write to a closed output fails as one. Fails only when
// the null device cannot be opened. On Windows the C runtime never hands
// out those numbers: nothing to do.
host_status hold_standard_streams();

// Standard output and error pass every byte unchanged, as on POSIX
// systems: Windows would add a byte 13 before each byte 10.
void use_binary_standard_streams();

}  // namespace velmir::host::platform
