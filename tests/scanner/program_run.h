// Runs a built program with standard output and error in files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct run_result {
  std::string out, err;
  int status = -1;  // the exit status, or -1 for a run ended by a signal
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `scratch` is a folder for the output files; `stdout_path`, when given,
// takes standard output instead (and it is not read back).
inline run_result run_program(const std::string& binary, std::vector<std::string> args,
                              const std::string& scratch, const std::vector<std::string>& extra_env = {},
                              const std::string& stdout_path = "") {
  std::string out_path = stdout_path.empty() ? scratch + "/stdout" : stdout_path;
  std::string err_path = scratch + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings(extra_env);
  for (char** var = environ; *var; ++var) env_strings.emplace_back(*var);
  std::vector<char*> envp;
  for (auto& var : env_strings) envp.push_back(var.data());
  envp.push_back(nullptr);
  pid_t pid;
  run_result result;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int wait_status = 0;
  EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (stdout_path.empty()) result.out = read_all(out_path);
  result.err = read_all(err_path);
  return result;
}
