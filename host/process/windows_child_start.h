// Starting a child process on Windows, for git and for the spawned scanner
// alike (child_start.h is the POSIX twin): started directly with
// CreateProcessW, its command line quoted as CommandLineToArgvW reads it
// back (never through cmd.exe), with exactly the three handles given as its
// standard streams and no other handle of the host's, so that a child
// started meanwhile on another thread holds none of another's pipes open.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace velmir::host {

struct child_start {
  std::wstring program{};
  std::vector<std::wstring> arguments{};  // argument 0 first
  // A block as CreateProcessW takes it: NUL after each variable, one more
  // at the end. None: the host's own.
  std::optional<std::wstring> environment{};
  HANDLE input = nullptr, output = nullptr, errors = nullptr;  // inheritable
  bool without_window = false;
};

struct started_child {
  HANDLE process = nullptr;  // the caller's to close
  DWORD id = 0;
  std::error_code error;   // none when it started
  bool preparing = false;  // the error came before the start itself
};

started_child start_child(child_start start);

}  // namespace velmir::host
