// Starting a child process, for git and for the spawned scanner alike. One
// implementation per platform: child_start.cpp with posix_spawn, and
// windows_child_start.h/.cpp with CreateProcessW. The child is started
// directly, never through a shell, with the host's cleanup signals back at
// their default action and none of them blocked, so that it gets them as it
// would have from the host's own start.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmir::host {

struct child_start {
  std::string program{};          // a path, or a name looked up on PATH
  bool look_up_on_path = false;
  std::vector<std::string> arguments{};                 // argument 0 first
  std::optional<std::vector<std::string>> environment{};  // none: the host's own
  bool input_from_null_device = false;                  // else the host's standard input
  int output_fd = -1;
  int error_fd = -1;  // -1: the host's standard error
};

struct started_child {
  pid_t pid = -1;
  int error = 0;           // an errno value; 0 when it started
  bool preparing = false;  // the error came before the start itself
};

started_child start_child(child_start start);

}  // namespace velmir::host
