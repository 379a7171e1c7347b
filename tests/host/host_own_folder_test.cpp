// Without /proc the host still finds its own filter library, scans in its
// own process, and never takes either from the folder it is run in.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "host_program_fixture.h"

namespace velmir::host::test {
namespace {

constexpr int cannot_hide_proc = 77;

class HostOwnFolder : public HostProgram {
 protected:
  // Runs program (the host, by an absolute or a relative path) in the tree,
  // in a mount namespace of its own where an empty tmpfs hides /proc.
  // Nothing when this system does not allow that (it needs root).
  std::optional<program_result> run_without_proc(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string tmpdir = "TMPDIR=" + tmp.path();
    // The leak checker of a sanitized build needs /proc; without it the
    // sanitizers only warn that they cannot name the program.
    std::string asan_options = "ASAN_OPTIONS=";
    if (const char* others = std::getenv("ASAN_OPTIONS")) asan_options += std::string(others) + ":";
    asan_options += "detect_leaks=0";
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view name(*variable);
      if (!name.starts_with("TMPDIR=") && !name.starts_with("ASAN_OPTIONS=")) environment.push_back(*variable);
    }
    environment.push_back(tmpdir.data());
    environment.push_back(asan_options.data());
    environment.push_back(nullptr);
    const std::string out_path = io.path() + "/stdout", err_path = io.path() + "/stderr", folder = tree();

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        ::_exit(cannot_hide_proc);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
        ::_exit(126);
      ::execve(argv[0], argv.data(), environment.data());
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannot_hide_proc) return std::nullopt;
    program_result result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = read_file(io.path() + "/stdout");
    result.err = read_file(io.path() + "/stderr");
    return result;
  }
};

TEST_F(HostOwnFolder, WithoutProcTheScannerAndFilterBesideTheHostRunNotThoseInTheCurrentFolder) {
  write_file(in_tree("rules.ini"),
             "[APIS]\nNAME=1;TEXT;FIX\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n");
  write_file(in_tree("a.c"), "NAME(x);\n");
  // Traps in the current folder: a scanner that leaves a mark and a filter
  // library the host would refuse.
  write_file(in_tree("velmir"), "#!/bin/sh\ntouch ran-from-the-current-folder\n");
  ASSERT_EQ(::chmod(in_tree("velmir").c_str(), 0755), 0);
  std::filesystem::copy_file(NO_RUN_FILTER, in_tree("libvelmirdl.so"));

  const program_result with_proc = host({"rules.ini", "a.c"});
  ASSERT_EQ(with_proc.out, "a.c:1:1: warning: NAME,TEXT. Fix: FIX\n");
  const std::string relative_host = std::filesystem::relative(HOST_PROGRAM, tree());
  for (const std::string& program : {std::string(HOST_PROGRAM), relative_host}) {
    const std::optional<program_result> without_proc = run_without_proc(program, {"rules.ini", "a.c"});
    if (!without_proc) GTEST_SKIP() << "cannot hide /proc here: needs root and mount namespaces";
    EXPECT_EQ(without_proc->out, with_proc.out) << program;
    EXPECT_EQ(without_proc->err.find("velmir-host:"), std::string::npos) << without_proc->err;
    EXPECT_EQ(without_proc->exit_status, 1) << program;
    EXPECT_FALSE(std::filesystem::exists(in_tree("ran-from-the-current-folder"))) << program;
  }
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

}  // namespace
}  // namespace velmir::host::test
