// Root is refused nothing: not a folder it may not read, nor a process over
// its limit. So a test of such a refusal runs its program as the
// unprivileged user nobody when it runs as root, through setpriv.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace velmir::test {

inline const char* const setpriv_program = "/usr/bin/setpriv";

inline bool running_as_root() { return ::geteuid() == 0; }
inline bool can_run_as_nobody() { return !running_as_root() || ::access(setpriv_program, X_OK) == 0; }

// argv as it runs as nobody when this process is root; unchanged otherwise.
// user: nobody, or a number that no account and no other process holds
// (see lone_user).
inline std::vector<std::string> as_nobody(std::vector<std::string> argv, const std::string& user = "nobody") {
  if (running_as_root())
    argv.insert(argv.begin(), {setpriv_program, "--reuid=" + user, "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

// A process limit counts every process of the user, and other tests run as
// nobody at the same time: a test of such a limit runs as a user id of its
// own instead, one per test (index), with nobody's rights to files.
inline std::string lone_user(int index) { return std::to_string(61000 + index); }

// Where a run as nobody finds a file of the build: the build may lie in a
// folder that nobody cannot enter (a checkout under /root, mode 0700), so
// the file gets a link, or else a copy, under its own name in a folder
// open to all. Files placed by one instance lie side by side, as the host
// and its filter library must. Unchanged when this process is not root:
// its runs are then its own.
class nobodys_place {
 public:
  std::string of(const std::string& path) {
    if (!running_as_root()) return path;
    if (!folder_) {
      folder_.emplace();
      if (::chmod(folder_->path().c_str(), 0755) != 0) throw std::runtime_error("cannot open " + folder_->path());
    }
    const std::string placed = *folder_ / std::filesystem::path(path).filename().string();
    std::error_code error;
    if (std::filesystem::exists(placed, error)) return placed;
    std::filesystem::create_hard_link(path, placed, error);
    if (error) std::filesystem::copy_file(path, placed);
    return placed;
  }

 private:
  std::optional<scratch_dir> folder_;
};

}  // namespace velmir::test
