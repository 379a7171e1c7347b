// Root is refused nothing: not a folder it may not read, nor a process over
// its limit. So a test of such a refusal runs its program as the
// unprivileged user nobody when it runs as root, through setpriv.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace velmir::test {

inline const char* const setpriv_program = "/usr/bin/setpriv";

inline bool running_as_root() { return ::geteuid() == 0; }
inline bool can_run_as_nobody() { return !running_as_root() || ::access(setpriv_program, X_OK) == 0; }

// argv as it runs as nobody when this process is root; unchanged otherwise.
inline std::vector<std::string> as_nobody(std::vector<std::string> argv) {
  if (running_as_root())
    argv.insert(argv.begin(), {setpriv_program, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

}  // namespace velmir::test
