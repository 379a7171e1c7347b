#include "host/git/git_command.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/platform/file_access.h"
#include "host/process/child_signals.h"
#include "host/git/git_settings.h"
#include "host/process/interrupt_guard.h"
#include "host/process/spawn_setup.h"

extern char** environ;

namespace velmir::host {
namespace {

// Enough of standard error for git's message; the rest is read and dropped.
constexpr std::size_t error_text_kept = 4096;

// A pipe whose ends close when it is dropped.
struct pipe_ends {
  int read = -1;
  int write = -1;
  ~pipe_ends() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

host_status open_pipe(pipe_ends& ends) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno_error("cannot make a pipe for git");
  ends.read = fds[0];
  ends.write = fds[1];
  return std::nullopt;
}

// The walk runs git commands side by side, each with two pipes: one that
// finds no descriptor free waits for another to end and tries again, and
// fails only when no other runs.
class runs_in_flight {
 public:
  void started() {
    const std::lock_guard<std::mutex> locked(lock_);
    ++running_;
  }
  void ended() {
    {
      const std::lock_guard<std::mutex> locked(lock_);
      --running_;
      ++ended_;
    }
    one_ended_.notify_all();
  }
  // False at once when no run but the caller's could give descriptors back.
  bool wait_for_another_to_end() {
    std::unique_lock<std::mutex> locked(lock_);
    if (running_ <= 1) return false;
    const std::size_t ended_before = ended_;
    one_ended_.wait(locked, [&] { return ended_ != ended_before; });
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable one_ended_;
  std::size_t running_ = 0;
  std::size_t ended_ = 0;
};

runs_in_flight& git_runs() {
  static runs_in_flight runs;
  return runs;
}

host_status open_pipes(pipe_ends& output, pipe_ends& errors) {
  for (;;) {
    host_status why = open_pipe(output);
    if (!why) why = open_pipe(errors);
    if (!why) return std::nullopt;
    const int error = errno;
    output.close_read();
    output.close_write();
    if (error != EMFILE && error != ENFILE) return why;
    if (!git_runs().wait_for_another_to_end()) return host_error(why->message() + platform::open_file_limit_note());
  }
}

// Counts a run of git from before its pipes until it has been waited for.
struct counted_run {
  counted_run() { git_runs().started(); }
  ~counted_run() { git_runs().ended(); }
  counted_run(const counted_run&) = delete;
  counted_run& operator=(const counted_run&) = delete;
};

// This process's environment without the repository's variables, with
// git's settings.
std::vector<std::string> environment_for_git() {
  const auto& settings = git_environment_settings;
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view inherited(*variable);
    const std::string_view name = inherited.substr(0, inherited.find('='));
    const auto same_name = [name](std::string_view setting) { return name == setting.substr(0, setting.find('=')); };
    const bool dropped = std::find(git_repository_variables.begin(), git_repository_variables.end(), name) !=
                         git_repository_variables.end();
    if (!dropped && std::none_of(settings.begin(), settings.end(), same_name)) environment.emplace_back(inherited);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends, output to take_output and standard error
// into error_text, so that neither can fill up and stall git.
host_status read_both(pipe_ends& output, pipe_ends& errors, const git_output_taker& take_output,
                      std::string& error_text) {
  char buffer[65536];
  while (output.read >= 0 || errors.read >= 0) {
    pollfd watched[2] = {{output.read, POLLIN, 0}, {errors.read, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return errno_error("cannot wait for git's output");
    }
    for (int which = 0; which < 2; ++which) {
      if (watched[which].revents == 0) continue;
      pipe_ends& ends = which == 0 ? output : errors;
      const ssize_t got = ::read(ends.read, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno_error("cannot read git's output");
      if (got == 0) {
        ends.close_read();
        continue;
      }
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      if (which == 0) {
        if (host_status why = take_output(bytes)) return why;
      } else if (error_text.size() < error_text_kept) {
        error_text.append(bytes.substr(0, error_text_kept - error_text.size()));
      }
    }
  }
  return std::nullopt;
}

result<int> wait_for(pid_t git) {
  int status = 0;
  pid_t waited;
  do waited = ::waitpid(git, &status, 0);
  while (waited < 0 && errno == EINTR);
  if (waited < 0) return errno_error("cannot wait for git");
  return status;
}

// All that git said, hints and all, without the last line end.
std::string words_of(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  return end == std::string::npos ? std::string() : ": " + text.substr(0, end + 1);
}

}  // namespace

bool git_run::exited_with(int status) const {
  return !not_installed && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status;
}

host_error git_run::failure() const {
  if (not_installed) return host_error(command + ": git is not installed");
  if (WIFSIGNALED(wait_status)) {
    const int number = WTERMSIG(wait_status);
    return host_error(command + ": git was ended by signal " + std::to_string(number) + " (" +
                      ::strsignal(number) + ")");
  }
  return host_error(command + ": git ended with status " + std::to_string(WEXITSTATUS(wait_status)) +
                    words_of(error_text));
}

result<git_run> run_git(const std::string& folder, const std::vector<std::string>& arguments,
                        const git_output_taker& take_output, const std::vector<std::string>& settings) {
  const counted_run counted;
  pipe_ends output, errors;
  if (host_status why = open_pipes(output, errors)) return *why;
  spawn_setup setup;
  // The host blocks its cleanup signals; git must get them as it would
  // have from the host's own start.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  const sigset_t defaults = interrupt_guard::signals_for_children();
  int error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, output.write, STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, errors.write, STDERR_FILENO);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (error == 0)
    error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (error != 0) return errno_error("cannot prepare the start of git", error);

  std::vector<std::string> words{"git", "-C", folder};
  words.insert(words.end(), git_leading_options.begin(), git_leading_options.end());
  for (const std::string& setting : settings) words.insert(words.end(), {"-c", setting});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = environment_for_git();
  git_run run;
  run.command = "git " + arguments.front() + " in " + folder;
  pid_t pid = -1;
  {
    auto lock = interrupt_guard::hold();
    error = ::posix_spawnp(&pid, "git", &setup.actions, &setup.attributes, pointers_to(words).data(),
                           pointers_to(environment).data());
    if (error == 0) interrupt_guard::watch_child(pid);
  }
  if (error == ENOENT) {
    run.not_installed = true;
    return run;
  }
  if (error != 0) return errno_error("cannot start git", error);
  output.close_write();
  errors.close_write();

  host_status read_problem = read_both(output, errors, take_output, run.error_text);
  // A reader that stopped early leaves git to end on a closed pipe.
  output.close_read();
  errors.close_read();
  result<int> status = [&] {
    auto lock = interrupt_guard::hold();
    interrupt_guard::forget_child(pid);
    return wait_for(pid);
  }();
  if (read_problem) return *read_problem;
  if (!status.ok()) return status.error();
  run.wait_status = status.value();
  // Where a failed exec cannot be told apart from the child's own end (a
  // vfork run as a fork, as under valgrind), the child ends with 127 and
  // no word from git: git was not found either.
  if (WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 127 && run.error_text.empty())
    run.not_installed = true;
  return run;
}

}  // namespace velmir::host
