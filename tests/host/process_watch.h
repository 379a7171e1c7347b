// Whether processes a host test started, or its host did, are gone.
#pragma once

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace velmir::test {

// Whether the process is gone: ended, and at most waiting to be reaped.
inline bool process_is_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

// Waits a while for every process whose pid names a file in folder to be
// gone; returns those that are not, after ending them.
inline std::vector<pid_t> processes_left(const std::string& folder) {
  std::vector<pid_t> left;
  for (const std::string& name : entries_of(folder)) left.push_back(std::stoi(name));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(left, process_is_gone);
    if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  return left;
}

}  // namespace velmir::test
