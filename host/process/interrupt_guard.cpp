#include "host/process/interrupt_guard.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <set>
#include <sys/signalfd.h>
#include <unistd.h>

#include "host/process/child_signals.h"
#include "host/process/tree_removal.h"

namespace velmir::host::interrupt_guard {
namespace {

// Recursive: a private directory that unwinding removes may be given up
// while its maker still holds the lock, and a thread that holds it may be
// the one that ends the host.
std::recursive_mutex guard_lock;
std::string watched_directory;
std::set<std::string> watched_files;
std::set<pid_t> watched_children;

bool started = false;
sigset_t watched_signals;   // the cleanup signals not ignored on entry
sigset_t children_defaults; // those and SIGPIPE, unless ignored on entry
bool pipe_signal_ignored_on_entry = false;
int signal_fd = -1;
// The signal the cleanup has begun for; 0 before.
std::atomic<int> ending_signal{0};

bool ignored_on_entry(int signal_number) {
  struct sigaction action;
  return ::sigaction(signal_number, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
         action.sa_handler == SIG_IGN;
}

// A watched signal sent to the host stays pending until the cleanup lets it
// through, so that an interrupt can be seen from every thread.
int pending_watched_signal() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    if (sigismember(&watched_signals, signal_number) && sigismember(&pending, signal_number))
      return signal_number;
  return 0;
}

[[noreturn]] void clean_up_and_die(int signal_number) {
  ending_signal.store(signal_number);
  clean_up_for_good();
  ::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

// Polls rather than reads, so the signal stays pending while the cleanup runs.
void* watch_signals(void*) {
  pollfd readable = {signal_fd, POLLIN, 0};
  for (;;) {
    if (::poll(&readable, 1, -1) < 0 && errno != EINTR) continue;
    if (const int signal_number = pending_watched_signal()) clean_up_and_die(signal_number);
  }
}

}  // namespace

void clean_up_for_good() {
  // The lock is never given back: nothing may be made or started any more.
  guard_lock.lock();
  for (pid_t child : watched_children) ::kill(child, SIGTERM);
  if (!watched_directory.empty()) remove_tree(watched_directory);
  for (const std::string& path : watched_files) ::unlink(path.c_str());
}

host_status start() {
  if (started) return std::nullopt;
  sigemptyset(&watched_signals);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    if (!ignored_on_entry(signal_number)) sigaddset(&watched_signals, signal_number);
  children_defaults = watched_signals;
  pipe_signal_ignored_on_entry = ignored_on_entry(SIGPIPE);
  if (!pipe_signal_ignored_on_entry) sigaddset(&children_defaults, SIGPIPE);

  // SIGCHLD too, so that it waits for the scan road rather than be
  // taken by the watching thread.
  sigset_t blocked = watched_signals;
  sigaddset(&blocked, SIGCHLD);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  signal_fd = ::signalfd(-1, &watched_signals, SFD_CLOEXEC);
  if (signal_fd < 0) {
    const host_error why = errno_error("cannot watch for signals");
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return why;
  }
  pthread_t watcher;
  if (const int error = ::pthread_create(&watcher, nullptr, watch_signals, nullptr); error != 0) {
    ::close(signal_fd);
    signal_fd = -1;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return errno_error("cannot start the thread that watches for signals", error);
  }
  ::pthread_detach(watcher);
  // A closed pipe on standard output must come back as a write error, so
  // that the host cleans up before it ends (end_for_lost_reader), rather
  // than a signal that kills it on the spot.
  ::signal(SIGPIPE, SIG_IGN);
  started = true;
  return std::nullopt;
}

std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(guard_lock); }

void watch_directory(const std::string& path) { watched_directory = path; }
void forget_directory() { watched_directory.clear(); }
void watch_file(const std::string& path) { watched_files.insert(path); }
void forget_file(const std::string& path) { watched_files.erase(path); }
void watch_child(pid_t child) { watched_children.insert(child); }
void forget_child(pid_t child) { watched_children.erase(child); }

sigset_t signals_for_children() { return children_defaults; }

void end_for_lost_reader() {
  // Before start() SIGPIPE has its disposition of entry: a write error only
  // comes back where it was ignored.
  if (!started || pipe_signal_ignored_on_entry) return;
  clean_up_and_die(SIGPIPE);
}

void end_if_interrupted() {
  if (!started) return;
  int signal_number = ending_signal.load();
  if (signal_number == 0) signal_number = pending_watched_signal();
  if (signal_number != 0) clean_up_and_die(signal_number);
}

}  // namespace velmir::host::interrupt_guard
