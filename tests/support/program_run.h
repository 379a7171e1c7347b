// Runs of built programs: started with their own folder, environment and
// standard streams, and ended at a deadline, so that a run that hangs fails
// its test instead of stalling the suite.
#pragma once

#ifdef _WIN32
#include "support/windows_program_run.h"
#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/nobody.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace velmir::test {

struct program_result {
  int exit_status = -1;    // -1 when a signal ended the run
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed at its deadline
  std::string out, err;
};

struct run_options {
  std::string folder{};              // where it runs; empty: this process's folder
  std::vector<std::string> env{};    // NAME=VALUE, each in place of NAME in this process's environment
  std::string stdin_path = "/dev/null";
  std::string stdout_path{};         // standard output goes there, not read back; empty: captured
  int stdout_fd = -1;                // standard output goes there, not read back; -1: as stdout_path says
  int stderr_fd = -1;                // standard error goes there, not read back; -1: captured
  std::string capture_folder{};      // holds the files "stdout" and "stderr"; empty: one of the run's own
  bool as_nobody = false;            // see as_nobody()
  std::string nobody = "nobody";     // the user as_nobody runs it as
  std::chrono::seconds deadline{60};
};

// ASAN_OPTIONS for a run: this process's own, then more, which wins.
inline std::string sanitizer_options_with(std::string_view more) {
  std::string options = "ASAN_OPTIONS=";
  if (const char* own = std::getenv("ASAN_OPTIONS")) options += std::string(own) + ":";
  return options += more;
}

// A started program, killed when it is dropped before it was finished.
class running_program {
 public:
  // argv[0] is the program's path.
  explicit running_program(std::vector<std::string> argv, run_options options = {})
      : options_(std::move(options)), program_(argv.at(0)) {
    if (options_.capture_folder.empty()) options_.capture_folder = own_captures_.emplace().path();
    if (options_.as_nobody) argv = as_nobody(std::move(argv), options_.nobody);
    const std::string out_path = options_.stdout_path.empty() ? stdout_capture() : options_.stdout_path;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options_.stdin_path.c_str(), O_RDONLY, 0);
    if (options_.stdout_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, options_.stdout_fd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options_.stderr_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, options_.stderr_fd, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, stderr_capture().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options_.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options_.folder.c_str());

    // Every signal as a fresh process has it, however this one was started
    // (a shell's background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> environment = environment_with(options_.env);
    const int error = ::posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, pointers_to(argv).data(),
                                    pointers_to(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + ::strerror(error));
    give_up_ = std::chrono::steady_clock::now() + options_.deadline;
  }
  ~running_program() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the end, up to the deadline, and collects what it wrote.
  program_result finish() {
    program_result result;
    int status = 0;
    for (pid_t ended; (ended = ::waitpid(pid_, &status, WNOHANG)) != pid_;) {
      if (ended < 0 && errno != EINTR) {
        finished_ = true;  // gone: its pid may be another process's by now
        throw std::runtime_error("cannot wait for " + program_ + ": " + ::strerror(errno));
      }
      if (std::chrono::steady_clock::now() > give_up_) {
        result.timed_out = true;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        ADD_FAILURE() << program_ << " ran past its deadline of " << options_.deadline.count()
                      << " s and was killed";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finished_ = true;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (options_.stdout_path.empty() && options_.stdout_fd < 0) result.out = read_file(stdout_capture());
    if (options_.stderr_fd < 0) result.err = read_file(stderr_capture());
    return result;
  }

 private:
  std::string stdout_capture() const { return options_.capture_folder + "/stdout"; }
  std::string stderr_capture() const { return options_.capture_folder + "/stderr"; }

  // This process's environment with each of settings in place of the
  // variable of its name.
  static std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view inherited(*variable);
      const auto same_name = [inherited](const std::string& setting) {
        return inherited.substr(0, inherited.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
      };
      if (std::none_of(settings.begin(), settings.end(), same_name)) environment.emplace_back(inherited);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
  }

  static std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  run_options options_;
  std::string program_;
  std::optional<scratch_dir> own_captures_;
  pid_t pid_ = -1;
  bool finished_ = false;
  std::chrono::steady_clock::time_point give_up_;
};

inline program_result run_program(std::vector<std::string> argv, const run_options& options = {}) {
  return running_program(std::move(argv), options).finish();
}

}  // namespace velmir::test

#endif  // _WIN32
