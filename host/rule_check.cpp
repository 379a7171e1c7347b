/*
 * Finds out whether a rule file loads by scanning an empty source with it and looking for the load
 * error among the scanner's lines. check_rule_file does this with a child process whose output
 * goes to a file in memory, check_loaded_rules with rules already loaded into this process. Both
 * pass the output through load_error_lines and put the problems of the run itself after its lines,
 * so an empty result means that neither was found.
 */
#include "host/rule_check.h"

#include <cerrno>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "host/in_process_end.h"
#include "host/interrupt_guard.h"
#include "host/scanner_process.h"

namespace velmir::host {
namespace {

constexpr const char* empty_source = "/dev/null";
// How the scanner begins the line that says the rules did not load.
constexpr std::string_view load_error = "Error Loading VELMIR.INI. Tried ";

// Reads it all from its start.
host_status read_all(int fd, std::string& output) {
  char buffer[4096];
  while (true) {
    // pread leaves the shared file offset alone and starts from the bytes already held, so the
    // scanner's own writes do not move the place of reading.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(output.size()));
    // A signal that came before any byte was read is no failure; the same offset is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno_error("cannot read the scanner's output while checking the rule file");
    if (got == 0) return std::nullopt;
    output.append(buffer, static_cast<std::size_t>(got));
  }
}

// The scanner's lines, without their line ends, when one of them is its
// load error; otherwise none.
std::vector<host_error> load_error_lines(std::string_view output) {
  std::vector<host_error> lines;
  bool load_failed = false;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // A last line without a line end takes all that is left, which also ends the loop. For
    // "a\r\n\nb" the lines are "a" and "b": the empty one is dropped.
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    // Only noted here, not returned at once, so that the lines before and after the load error are
    // told with it.
    load_failed |= line.starts_with(load_error);
    lines.emplace_back(std::string(line));
  }
  return load_failed ? lines : std::vector<host_error>{};
}

scanner_end wait_for(pid_t pid) {
  const result<int> waited = wait_status_of(pid);
  // A failed wait is told as an end with a problem; callers here look only at the problem.
  const scanner_end end = waited.ok() ? read_wait_status(waited.value()) : scanner_end{-1, waited.error()};
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_child(pid);
  return end;
}

}  // namespace

std::vector<host_error> check_rule_file(const std::string& scanner, const std::string& rules) {
  // A file in memory, not a pipe: one descriptor, and read once the scanner
  // has ended.
  const int capture = ::memfd_create("velmir-rule-check", MFD_CLOEXEC);
  if (capture < 0) return {errno_error("cannot check the rule file")};
  started_scanner started;
  {
    // The guard is held from before the start until the child is watched, so that no other holder
    // sees one without the other. It is let go before wait_for, which takes it again.
    auto lock = interrupt_guard::hold();
    started = start_scanner(scanner, rules, empty_source, capture);
    if (!started.error) interrupt_guard::watch_child(started.pid);
  }
  std::vector<host_error> problems;
  std::string output;
  if (started.error) {
    problems.push_back(*started.error);
  } else {
    if (const scanner_end end = wait_for(started.pid); end.problem) problems.push_back(*end.problem);
    if (const host_status why = read_all(capture, output)) problems.push_back(*why);
  }
  if (::close(capture) != 0) problems.push_back(errno_error("cannot close the scanner's output"));

  std::vector<host_error> messages = load_error_lines(output);
  messages.insert(messages.end(), problems.begin(), problems.end());
  return messages;
}

std::vector<host_error> check_loaded_rules(const velmir::rule_run& rules) {
  std::string output;
  // The sink writes into output, which must therefore outlive it and is read only after the scan.
  velmir::memory_sink sink(output);
  in_process_scan scan;
  scan.result = rules.scan(velmir::source::in_memory(empty_source, {}), sink);
  std::vector<host_error> messages = load_error_lines(output);
  if (const scanner_end end = end_of(scan); end.problem) messages.push_back(*end.problem);
  return messages;
}

}  // namespace velmir::host
