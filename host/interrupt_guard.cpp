#include "host/interrupt_guard.h"

#include <set>
#include <thread>
#include <unistd.h>

#include "host/tree_removal.h"

namespace velmir::host::interrupt_guard {
namespace {

// Recursive: a private directory that unwinding removes may be given up
// while its maker still holds the lock.
std::recursive_mutex guard_lock;
std::string watched_directory;
std::set<pid_t> watched_children;

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

[[noreturn]] void clean_up_and_die(int signal_number) {
  clean_up_for_good();
  ::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

void wait_for_signal() {
  const sigset_t set = cleanup_signals();
  int signal_number = 0;
  while (::sigwait(&set, &signal_number) != 0) {
  }
  clean_up_and_die(signal_number);
}

}  // namespace

void clean_up_for_good() {
  // The lock is never given back: nothing may be made or started any more.
  guard_lock.lock();
  for (pid_t child : watched_children) ::kill(child, SIGTERM);
  if (!watched_directory.empty()) remove_tree(watched_directory);
}

void start() {
  const sigset_t set = cleanup_signals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A closed pipe on standard output must come back as a write error that
  // is reported and cleaned up after, not as a signal that kills the host.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread(wait_for_signal).detach();
}

std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(guard_lock); }

void watch_directory(const std::string& path) { watched_directory = path; }
void forget_directory() { watched_directory.clear(); }
void watch_child(pid_t child) { watched_children.insert(child); }
void forget_child(pid_t child) { watched_children.erase(child); }

sigset_t signals_for_children() {
  sigset_t set = cleanup_signals();
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace velmir::host::interrupt_guard
