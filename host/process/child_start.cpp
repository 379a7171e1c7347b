/*
 * Starts a program with posix_spawn, or posix_spawnp where PATH is to be searched. File actions
 * and signal attributes are first gathered in a spawn_setup, each step running only while error is
 * still 0, and then the argument and environment arrays are built for the call. The result tells a
 * failure in the gathering from one in the start.
 */
#include "host/process/child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "host/process/child_signals.h"
#include "host/process/spawn_setup.h"

extern char** environ;

namespace velmir::host {
namespace {

// The pointers borrow from strings, which must outlive them unchanged; the null at the end is how
// posix_spawn finds where each array stops.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

started_child start_child(child_start start) {
  spawn_setup setup;
  // The host blocks its cleanup signals in all its threads; the child must
  // get them with their default action again, unless they were ignored when
  // the host started.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  const sigset_t defaults = interrupt_guard::signals_for_children();
  int error = 0;
  if (start.input_from_null_device)
    error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 does not inherit close-on-exec, so output_fd itself may carry that flag.
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, start.output_fd, STDOUT_FILENO);
  if (error == 0 && start.error_fd >= 0)
    error = posix_spawn_file_actions_adddup2(&setup.actions, start.error_fd, STDERR_FILENO);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (error == 0)
    error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (error != 0) return {-1, error, true};

  const std::vector<char*> arguments = pointers_to(start.arguments);
  std::vector<char*> environment;
  if (start.environment) environment = pointers_to(*start.environment);
  char* const* const variables = start.environment ? environment.data() : environ;
  pid_t pid = -1;
  error = start.look_up_on_path
              ? ::posix_spawnp(&pid, start.program.c_str(), &setup.actions, &setup.attributes, arguments.data(),
                               variables)
              : ::posix_spawn(&pid, start.program.c_str(), &setup.actions, &setup.attributes, arguments.data(),
                              variables);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) return {-1, error, false};
  return {pid, 0, false};
}

}  // namespace velmir::host
