/*
 * Runs the scanner once over the null device with the rule file under check and turns what it
 * printed into error messages. check_rule_file captures the output, starts the child, waits for
 * its end and then reads the capture. The scanner's own load error lines come first in the list,
 * the problems of the run after them; an empty list means that neither was found.
 */
#include "host/road/rule_check.h"

#include <cerrno>

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"
#include "host/road/scanner_process.h"

namespace velmir::host {
namespace {

// Reads it all from its start.
host_status read_all(int fd, std::string& output) {
  char buffer[4096];
  while (true) {
    // The offset is the number of bytes already held, so the place the scanner's writes left the
    // descriptor at does not matter: after a full first buffer the next read starts at 4096.
    const ssize_t got = platform::read_at(fd, buffer, sizeof buffer, static_cast<std::int64_t>(output.size()));
    if (got < 0) return errno_error("cannot read the scanner's output while checking the rule file");
    if (got == 0) return std::nullopt;
    output.append(buffer, static_cast<std::size_t>(got));
  }
}

scanner_end wait_for(pid_t pid) {
  const result<int> waited = wait_status_of(pid);
  // A failed wait becomes an end with a problem, so the caller has one thing to test; the -1 is
  // not read there.
  const scanner_end end = waited.ok() ? read_wait_status(waited.value()) : scanner_end{-1, waited.error()};
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_child(pid);
  return end;
}

}  // namespace

std::vector<host_error> check_rule_file(const std::string& scanner, const std::string& rules) {
  // A file in memory, not a pipe: one descriptor, and read once the scanner
  // has ended.
  const int capture = platform::anonymous_file();
  if (capture < 0) return {errno_error("cannot check the rule file")};
  started_scanner started;
  {
    // Start and watch share one hold, so that no other holder of the guard finds a running scanner
    // that is not watched yet.
    auto lock = interrupt_guard::hold();
    started = start_scanner(scanner, rules, platform::null_device, capture);
    if (!started.error) interrupt_guard::watch_child(started.pid);
  }
  std::vector<host_error> problems;
  std::string output;
  if (started.error) {
    problems.push_back(*started.error);
  } else {
    // Before any source: the user must learn that the scanner failed on no
    // file of theirs.
    if (const scanner_end end = wait_for(started.pid); end.problem)
      problems.emplace_back("the scanner's check of the rule file (a run on " + std::string(platform::null_device) +
                            ") failed: " + end.problem->message());
    if (const host_status why = read_all(capture, output)) problems.push_back(*why);
  }
  if (platform::close_file(capture) != 0) problems.push_back(errno_error("cannot close the scanner's output"));

  std::vector<host_error> messages = load_error_lines(output, rules);
  messages.insert(messages.end(), problems.begin(), problems.end());
  return messages;
}

}  // namespace velmir::host
