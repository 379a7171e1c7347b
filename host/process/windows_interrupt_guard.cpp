#include "host/process/interrupt_guard.h"

#include <windows.h>

#include <atomic>
#include <set>

#include "host/platform/file_access.h"
#include "host/process/tree_removal.h"

namespace velmir::host::interrupt_guard {
namespace {

// Recursive, as on POSIX systems: a private directory that unwinding removes
// may be given up while its maker still holds the lock.
std::recursive_mutex guard_lock;
std::string watched_directory;
std::set<std::string> watched_files;
std::set<pid_t> watched_children;

bool started = false;
// Set once the console's event has begun the cleanup.
std::atomic<bool> ending{false};

// The exit status of a console program that Ctrl-C ends.
constexpr UINT interrupted_status = 0xC000013A;

// Ends at once, as a signal does on POSIX systems: ExitProcess would run the
// atexit handlers, whose guard of the filter's calls would take the end for
// the filter's own.
[[noreturn]] void clean_up_and_end() {
  ending.store(true);
  clean_up_for_good();
  ::TerminateProcess(::GetCurrentProcess(), interrupted_status);
  ::ExitProcess(interrupted_status);
}

// Runs on a thread of its own that the system starts for the event. For the
// closing of the console, the system ends the process when this returns,
// so the cleanup must be done by then.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: clean_up_and_end();
    default: return FALSE;
  }
}

}  // namespace

void clean_up_for_good() {
  // The lock is never given back: nothing may be made or started any more.
  guard_lock.lock();
  // A scanner on the same console has had the Ctrl-C too, but not one
  // started without it; its id stays its own until the host reaps it.
  for (const pid_t child : watched_children) {
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(child))) {
      ::TerminateProcess(process, interrupted_status);
      ::CloseHandle(process);
    }
  }
  if (!watched_directory.empty()) remove_tree(watched_directory);
  for (const std::string& path : watched_files) platform::remove_file(path);
}

// No signal tells of a pipe's lost reader: the failed write is reported.
void end_for_lost_reader() {}

host_status start() {
  if (started) return std::nullopt;
  if (!::SetConsoleCtrlHandler(on_console_event, TRUE)) return host_error("cannot watch for Ctrl-C");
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

void end_if_interrupted() {
  if (started && ending.load()) clean_up_and_end();
}

}  // namespace velmir::host::interrupt_guard
