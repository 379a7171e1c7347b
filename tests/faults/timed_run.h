// Runs a built program with a deadline: a run that hangs is killed and
// reported, so a fault test fails instead of stalling the suite.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velmir_faults {

struct timed_result {
  std::string out, err;
  int status = -1;          // the exit status; -1 when a signal ended the run
  bool timed_out = false;
};

inline std::string file_text(const std::filesystem::path& path) {
  std::error_code error;
  std::string text(std::filesystem::file_size(path, error), '\0');
  if (error) return {};
  std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

struct run_options {
  std::vector<std::string> env;    // added in front of this process's environment
  std::string stdout_path;         // standard output goes here instead, unread
  std::chrono::seconds deadline{20};
  // Called once the program runs, while the caller may still feed it.
  std::function<void(pid_t)> while_running;
};

// Standard output and error go to files in `scratch`; standard input is
// /dev/null.
inline timed_result run_with_deadline(const std::string& binary, std::vector<std::string> args,
                                      const std::filesystem::path& scratch,
                                      const run_options& options = {}) {
  const std::string out_path =
      options.stdout_path.empty() ? (scratch / "stdout").string() : options.stdout_path;
  const std::string err_path = (scratch / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings(options.env);
  for (char** var = environ; *var != nullptr; ++var) env_strings.emplace_back(*var);
  std::vector<char*> envp;
  for (std::string& var : env_strings) envp.push_back(var.data());
  envp.push_back(nullptr);

  timed_result result;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  if (options.while_running) options.while_running(pid);

  const auto give_up = std::chrono::steady_clock::now() + options.deadline;
  int wait_status = 0;
  while (waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (options.stdout_path.empty()) result.out = file_text(out_path);
  result.err = file_text(err_path);
  return result;
}

}  // namespace velmir_faults
