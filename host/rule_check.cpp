#include "host/rule_check.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/interrupt_guard.h"
#include "host/scanner_process.h"

namespace velmir::host {
namespace {

constexpr const char* empty_source = "/dev/null";
// How the scanner begins the line that says the rules did not load.
constexpr std::string_view load_error = "Error Loading VELMIR.INI. Tried ";

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Reads it all from its start; returns why that failed, or "".
std::string read_all(int fd, std::string& output) {
  char buffer[4096];
  while (true) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(output.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed("cannot read the scanner's output while checking the rule file");
    if (got == 0) return {};
    output.append(buffer, static_cast<std::size_t>(got));
  }
}

// The scanner's lines, without their line ends, when one of them is its
// load error; otherwise none.
std::vector<std::string> load_error_lines(std::string_view output) {
  std::vector<std::string> lines;
  bool load_failed = false;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    load_failed |= line.starts_with(load_error);
    lines.emplace_back(line);
  }
  return load_failed ? lines : std::vector<std::string>{};
}

scanner_end wait_for(pid_t pid) {
  int wait_status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  const scanner_end end =
      waited < 0 ? scanner_end{-1, failed("cannot wait for the scanner")} : read_wait_status(wait_status);
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_child(pid);
  return end;
}

}  // namespace

std::vector<std::string> check_rule_file(const std::string& scanner, const std::string& rules) {
  // A file in memory, not a pipe: one descriptor, and read once the scanner
  // has ended.
  const int capture = ::memfd_create("velmir-rule-check", MFD_CLOEXEC);
  if (capture < 0) return {failed("cannot check the rule file")};
  started_scanner started;
  {
    auto lock = interrupt_guard::hold();
    started = start_scanner(scanner, rules, empty_source, capture);
    if (started.error.empty()) interrupt_guard::watch_child(started.pid);
  }
  std::vector<std::string> problems;
  std::string output;
  if (!started.error.empty()) {
    problems.push_back(started.error);
  } else {
    if (const scanner_end end = wait_for(started.pid); !end.problem.empty())
      problems.push_back(end.problem);
    if (std::string why = read_all(capture, output); !why.empty()) problems.push_back(why);
  }
  if (::close(capture) != 0) problems.push_back(failed("cannot close the scanner's output"));

  std::vector<std::string> messages = load_error_lines(output);
  messages.insert(messages.end(), problems.begin(), problems.end());
  return messages;
}

}  // namespace velmir::host
