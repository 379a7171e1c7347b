/*
 * Skips the program's name; the standard streams need no switch to binary here.
 */
#include "host/platform/program_start.h"

namespace velmir::host::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void use_binary_standard_streams() {}

}  // namespace velmir::host::platform
