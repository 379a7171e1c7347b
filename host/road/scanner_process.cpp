/*
 * Starts a scanner as a child process and tells when and how it ended, on POSIX systems. The pid
 * from start_scanner goes to wait_status_of, which reaps the child, and the wait status from there
 * to read_wait_status. has_ended only looks, so a caller can poll its scanners between waits on a
 * scanner_end_watch and still reap each one afterwards.
 */
#include "host/road/scanner_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/wait.h>

#include "host/process/child_start.h"

namespace velmir::host {

started_scanner start_scanner(const std::string& scanner, const std::string& rules,
                              const std::string& source, int output_fd) {
  const started_child started =
      start_child({.program = scanner, .arguments = {scanner, rules, source}, .output_fd = output_fd});
  if (started.preparing) return {-1, errno_error("cannot prepare the scanner's start", started.error)};
  if (started.error != 0)
    return {-1, errno_error("cannot start the scanner " + scanner, started.error), started.error == EAGAIN};
  return {started.pid, std::nullopt};
}

result<int> wait_status_of(pid_t scanner) {
  int wait_status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(scanner, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return errno_error("cannot wait for the scanner");
  return wait_status;
}

scanner_end read_wait_status(int wait_status) {
  if (WIFEXITED(wait_status)) return read_exit_status(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int signal_number = WTERMSIG(wait_status);
    const std::string number = std::to_string(signal_number);
    // The shell's convention: an end by signal 9 gives 137.
    return {128 + signal_number,
            host_error("the scanner was ended by signal " + number + " (" + strsignal(signal_number) + ")")};
  }
  return {-1, host_error("the scanner ended in an unknown way")};
}

bool scanner_takes_whole(const std::string&) { return true; }

bool ended_by_signal(int wait_status) { return WIFSIGNALED(wait_status); }

bool has_ended(pid_t scanner) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later. While it still runs, WNOHANG makes waitid return
  // 0 with si_pid at 0, which no child's pid equals.
  return ::waitid(P_PID, static_cast<id_t>(scanner), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid == scanner;
}

void kill_scanner(pid_t scanner) { ::kill(scanner, SIGKILL); }

namespace {

sigset_t just_sigchld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  return set;
}

}  // namespace

struct scanner_end_watch::saved_state {
  sigset_t mask_before;  // the caller's signal mask before SIGCHLD was blocked
};

// Blocking comes before the caller's look with has_ended: a scanner that ends between that look
// and the wait leaves SIGCHLD pending, and the wait then returns at once.
scanner_end_watch::scanner_end_watch() : saved_(std::make_unique<saved_state>()) {
  const sigset_t sigchld = just_sigchld();
  ::pthread_sigmask(SIG_BLOCK, &sigchld, &saved_->mask_before);
}

// Has to run on the thread that made the watch, since the signal mask belongs to one thread.
scanner_end_watch::~scanner_end_watch() { ::pthread_sigmask(SIG_SETMASK, &saved_->mask_before, nullptr); }

// Waits for the next SIGCHLD, of any child. It stays pending while blocked
// in every thread; a thread that does not block it may take it unseen, so
// the wait gives up after a while and the caller looks again.
void scanner_end_watch::wait_for_a_scanner_to_end() const {
  const sigset_t set = just_sigchld();
  // 200 ms, about the longest that a signal taken elsewhere delays the caller's next look.
  const timespec a_while = {0, 200'000'000};
  ::sigtimedwait(&set, nullptr, &a_while);
}

}  // namespace velmir::host
