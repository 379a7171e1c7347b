/*
 * Starts, watches, ends and reaps scanner processes on Windows, where waiting needs a handle but
 * the callers know a scanner by its id. start_scanner enters the new process's handle in the
 * registry, and the other calls look it up there by id. wait_status_of takes the entry out and
 * closes the handle, so it must be the last call for a scanner and gives an error when called a
 * second time. The registry is shared by all callers and is read and changed under registry_lock.
 */
#include "host/road/scanner_process.h"

#include <windows.h>

#include <io.h>

#include <map>
#include <mutex>
#include <vector>

#include "host/platform/windows_text.h"
#include "host/process/windows_child_start.h"

namespace velmir::host {
namespace {

// The running scanners' process handles by their ids, which the host's
// bookkeeping goes by; a handle is closed once its end has been read.
std::mutex registry_lock;
std::map<pid_t, HANDLE> registry;

// Null for an id that was not started here or is already reaped. The lock is let go on return, so
// the handle stays usable only while nobody reaps the same scanner.
HANDLE handle_of(pid_t scanner) {
  const std::lock_guard<std::mutex> locked(registry_lock);
  const auto found = registry.find(scanner);
  return found == registry.end() ? nullptr : found->second;
}

struct handle_closer {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// A copy of handle that a started program inherits; null where there is
// none to copy.
owned_handle inheritable_copy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return nullptr;
  return owned_handle(copy);
}

owned_handle null_device() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                              0, nullptr);
  return owned_handle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

host_error windows_error(const std::string& what) {
  return host_error(what + ": " + platform::last_windows_error().message());
}

}  // namespace

// Standard output into the capture, standard input and error the host's
// own, or the null device where the host has none.
started_scanner start_scanner(const std::string& scanner, const std::string& rules,
                              const std::string& source, int output_fd) {
  // A descriptor without a handle gives INVALID_HANDLE_VALUE, which inheritable_copy turns into
  // null. Output gets no null device in its place, as the scan's result would be lost unnoticed.
  owned_handle output = inheritable_copy(reinterpret_cast<HANDLE>(::_get_osfhandle(output_fd)));
  owned_handle errors = inheritable_copy(::GetStdHandle(STD_ERROR_HANDLE));
  owned_handle input = inheritable_copy(::GetStdHandle(STD_INPUT_HANDLE));
  if (!input) input = null_device();
  if (!errors) errors = null_device();
  if (!output || !input || !errors) return {-1, windows_error("cannot prepare the scanner's start")};

  const std::wstring program = platform::wide(scanner);
  const started_child started = start_child({.program = program,
                                             .arguments = {program, platform::wide(rules), platform::wide(source)},
                                             .input = input.get(),
                                             .output = output.get(),
                                             .errors = errors.get()});
  if (started.error) {
    const std::string what = started.preparing ? "cannot prepare the scanner's start" : "cannot start the scanner " + scanner;
    return {-1, host_error(what + ": " + started.error.message())};
  }
  const auto pid = static_cast<pid_t>(started.id);
  const std::lock_guard<std::mutex> locked(registry_lock);
  // The open handle also keeps Windows from giving the id to another process, so the key stays
  // unique until the scanner is reaped.
  registry[pid] = started.process;
  return {pid, std::nullopt};
}

// Tells whether the argument survives the conversion to the ANSI code page. Best-fit matches are
// turned off, so a character that would merely become a similar one counts as lost too; under code
// page 1252 an accented e passes, a Chinese character does not.
bool scanner_takes_whole(const std::string& argument) {
  if (::GetACP() == CP_UTF8) return true;
  const std::wstring wide = platform::wide(argument);
  BOOL replaced = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                        nullptr, &replaced);
  return !replaced;
}

result<int> wait_status_of(pid_t scanner) {
  const HANDLE process = handle_of(scanner);
  if (process == nullptr) return host_error("cannot wait for the scanner: it is not one the host started");
  DWORD status = 0;
  const bool waited =
      ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &status);
  // The error text is made before the handle is closed, since a later call may overwrite the
  // thread's last error.
  const host_status why = waited ? host_status() : windows_error("cannot wait for the scanner");
  {
    // Erased before the close, so that no later look-up can find a closed handle. This happens
    // after a failed wait as well.
    const std::lock_guard<std::mutex> locked(registry_lock);
    registry.erase(scanner);
  }
  ::CloseHandle(process);
  if (why) return *why;
  return static_cast<int>(status);
}

// A Windows exit status is the program's own, or the exception that ended
// it (0xC0000005 and the like), told as the unsigned number it is.
scanner_end read_wait_status(int wait_status) {
  // Other values keep their bits in the int and are printed unsigned: 0xC0000005 is held as
  // -1073741819 and told as 3221225477.
  if (wait_status == 0 || wait_status == 1) return read_exit_status(wait_status);
  return {wait_status,
          host_error("the scanner ended with status " + std::to_string(static_cast<unsigned>(wait_status)))};
}

// A Windows exit status carries no signal, so the answer is the same for every status.
bool ended_by_signal(int) { return false; }

bool has_ended(pid_t scanner) {
  const HANDLE process = handle_of(scanner);
  // A timeout of zero asks without waiting. An unknown id or a failed wait counts as ended, so
  // that a caller goes on to wait_status_of and gets the error there instead of polling forever.
  return process == nullptr || ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
}

void kill_scanner(pid_t scanner) {
  // The end is only requested here; the handle stays registered, and the caller still has to reap
  // the scanner.
  if (const HANDLE process = handle_of(scanner)) ::TerminateProcess(process, 1);
}

struct scanner_end_watch::saved_state {};

scanner_end_watch::scanner_end_watch() = default;

scanner_end_watch::~scanner_end_watch() = default;

void scanner_end_watch::wait_for_a_scanner_to_end() const {
  std::vector<HANDLE> running;
  {
    const std::lock_guard<std::mutex> locked(registry_lock);
    for (const auto& [pid, process] : registry) {
      // One call can wait for at most 64 handles. With 70 scanners, six are left out, and the end
      // of one of those is noticed when the caller looks again after the time limit.
      if (running.size() == MAXIMUM_WAIT_OBJECTS) break;
      running.push_back(process);
    }
  }
  // The limit makes this return even when nothing ended, so callers must check has_ended and call
  // again.
  constexpr DWORD a_while_ms = 200;
  if (running.empty())
    ::Sleep(a_while_ms);
  else
    ::WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, a_while_ms);
}

}  // namespace velmir::host
