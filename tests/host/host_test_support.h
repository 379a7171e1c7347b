// Scratch folders, fixture files and runs of programs for the host's tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velmir::host::test {

// A fresh folder under /tmp, removed with all it holds.
class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = "/tmp/velmir-host-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

inline std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

struct program_result {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Starts argv in folder cwd with TMPDIR set to tmpdir; standard output and
// error go to files inside capture_dir, or standard error to err_fd when
// that is given.
inline pid_t start_program(const std::vector<std::string>& argv, const std::string& cwd,
                           const std::string& tmpdir, const std::string& capture_dir, int err_fd = -1) {
  const std::string out_path = capture_dir + "/stdout", err_path = capture_dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::string(*variable).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*variable);
  environment.push_back("TMPDIR=" + tmpdir);
  std::vector<char*> env_pointers, arg_pointers;
  for (std::string& variable : environment) env_pointers.push_back(variable.data());
  env_pointers.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  for (std::string& argument : arguments) arg_pointers.push_back(argument.data());
  arg_pointers.push_back(nullptr);

  pid_t pid = -1;
  const int error = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, arg_pointers.data(),
                                env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
  return pid;
}

// Waits for a program from start_program and collects what it wrote.
inline program_result finish_program(pid_t pid, const std::string& capture_dir) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  program_result result;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = read_file(capture_dir + "/stdout");
  result.err = read_file(capture_dir + "/stderr");
  return result;
}

inline program_result run_program(const std::vector<std::string>& argv, const std::string& cwd,
                                  const std::string& tmpdir, const std::string& capture_dir) {
  return finish_program(start_program(argv, cwd, tmpdir, capture_dir), capture_dir);
}

// Root is refused nothing: not a folder it may not read, nor a process over
// its limit. So a test of such a refusal runs its program as the
// unprivileged user nobody when it runs as root, through setpriv.
inline const char* const setpriv_program = "/usr/bin/setpriv";

inline bool running_as_root() { return ::geteuid() == 0; }
inline bool can_run_as_nobody() { return !running_as_root() || ::access(setpriv_program, X_OK) == 0; }

// argv as it runs as nobody when this process is root; unchanged otherwise.
inline std::vector<std::string> as_nobody(std::vector<std::string> argv) {
  if (running_as_root())
    argv.insert(argv.begin(), {setpriv_program, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

// For a test that must not run as root: runs the calling test again, alone,
// as nobody in a child process and judges it by that run. Use as
//   if (running_as_root()) return rerun_this_test_as_nobody();
inline void rerun_this_test_as_nobody() {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const scratch_dir io;
  const program_result result = run_program(as_nobody({self, filter}), "/", "/tmp", io.path());
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out << result.err;
}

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

}  // namespace velmir::host::test
