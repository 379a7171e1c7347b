// Command lines for CreateProcessW: the host's own quoting, which
// CommandLineToArgvW reads back as the same arguments.
#pragma once

#include "host/platform/windows_command_line.h"

namespace velmir::test {

using velmir::host::platform::command_line_of;

}  // namespace velmir::test
