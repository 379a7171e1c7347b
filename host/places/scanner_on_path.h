// Where a --scanner given by a bare name lies: found along PATH as a shell
// finds a command, but never in the current folder, which a checked
// repository may have put a program named so into.
#pragma once

#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

// A name with a separator in it is a path and given back as it is. A bare
// name is looked for in each absolute folder of `search_path` (PATH's
// value) in turn; empty and relative entries, which stand for the current
// folder or lie below it, are passed over. On Windows a name without an
// extension is looked for with ".exe" too.
result<std::string> scanner_on_path(const std::string& name, const char* search_path);

}  // namespace velmir::host
