/*
 * Runs one scanner process per source file, at most width_ at a time, and gives each result out
 * once, by the file's index. run_into starts scanners ahead of the index asked for, then reaps
 * ended ones and refills until that job has ended, so scanners may end in another order than they
 * are asked for. Each writes a numbered capture file, renamed to the caller's path at handover.
 * running_ holds the scanners not yet reaped, jobs_ their states and errors.
 */
#include "host/scan_pipeline.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/interrupt_guard.h"
#include "host/scanner_process.h"

namespace velmir::host {
namespace {

void add_problem(std::string& problems, const std::string& problem) {
  if (problem.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

// A width below 1 counts as 1. lookahead_ is computed from width_, so the class must declare
// width_ first; a width of 2 gives a lookahead of 8.
scan_pipeline::scan_pipeline(std::string scanner, std::string rules,
                             const std::vector<std::string>& sources, std::string capture_dir,
                             int width)
    : scanner_(std::move(scanner)),
      rules_(std::move(rules)),
      sources_(sources),
      capture_dir_(std::move(capture_dir)),
      width_(static_cast<std::size_t>(width < 1 ? 1 : width)),
      lookahead_(4 * width_),
      jobs_(sources.size()) {}

scan_pipeline::~scan_pipeline() {
  // All are killed before the first wait, so that they end side by side.
  for (const running_scanner& scanner : running_) ::kill(scanner.pid, SIGKILL);
  std::string ignored;
  for (const running_scanner& scanner : running_) reap(scanner, ignored);
}

std::string scan_pipeline::capture_path(std::size_t index) const {
  return capture_dir_ + "/" + std::to_string(index);
}

void scan_pipeline::start_ahead(std::size_t current) {
  // With a width of 2 and current 3, files up to index 10 may start, two at a time.
  while (next_to_start_ < jobs_.size() && next_to_start_ < current + lookahead_ &&
         running_.size() < width_) {
    // While nothing runs, may_wait is false and a shortage of processes becomes the job's error,
    // since no scanner is left whose end could help.
    if (start(next_to_start_, !running_.empty()) == start_result::try_later) return;
    ++next_to_start_;
  }
}

scan_pipeline::start_result scan_pipeline::start(std::size_t index, bool may_wait) {
  job& started = jobs_[index];
  const std::string capture = capture_path(index);
  // Held from making the capture until watch_child knows the scanner, so that the guard's cleanup
  // cannot fall between the two.
  auto lock = interrupt_guard::hold();
  const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    started.start_error = "cannot make the capture file " + capture + ": " + std::strerror(errno);
    started.state = job_state::ended;
    return start_result::failed;
  }
  started.capture_made = true;
  const started_scanner scanner = start_scanner(scanner_, rules_, sources_[index], fd);
  // After try_later the same job comes here again: its capture was truncated by the open, and an
  // old close error must not stay either.
  started.close_error.clear();
  if (::close(fd) != 0)
    started.close_error = "cannot close the capture file " + capture + ": " + std::strerror(errno);
  // Out of processes for a moment: a scanner that ends gives one back.
  if (scanner.temporary_failure && may_wait) return start_result::try_later;
  if (!scanner.error.empty()) {
    started.start_error = scanner.error;
    started.state = job_state::ended;
    return start_result::failed;
  }
  const int pidfd = open_pidfd(scanner.pid);
  // reap_one could not poll a scanner without a pidfd, so this one is killed and reaped before it
  // enters running_.
  if (pidfd < 0) {
    started.start_error = std::string("cannot watch the scanner: ") + std::strerror(errno);
    started.state = job_state::ended;
    ::kill(scanner.pid, SIGKILL);
    while (::waitpid(scanner.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return start_result::failed;
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  started.state = job_state::running;
  running_.push_back({scanner.pid, pidfd, index});
  interrupt_guard::watch_child(scanner.pid);
  return start_result::started;
}

int scan_pipeline::reap(const running_scanner& scanner, std::string& error) {
  int wait_status = 0;
  auto lock = interrupt_guard::hold();
  // Forgotten before the wait, because a reaped pid may be given to another process.
  interrupt_guard::forget_child(scanner.pid);
  pid_t reaped;
  do {
    reaped = ::waitpid(scanner.pid, &wait_status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped < 0) error = std::string("cannot wait for the scanner: ") + std::strerror(errno);
  ::close(scanner.pidfd);  // only a watch: its close has nothing to lose
  return wait_status;
}

void scan_pipeline::reap_one() {
  std::vector<pollfd> watched;
  for (const running_scanner& scanner : running_) watched.push_back({scanner.pidfd, POLLIN, 0});
  int ready;
  do {
    ready = ::poll(watched.data(), watched.size(), -1);
  } while (ready < 0 && errno == EINTR);
  const std::string poll_error = ready < 0 ? std::string("cannot wait for the scanner: ") + std::strerror(errno) : "";
  if (ready < 0)
    for (const running_scanner& scanner : running_) ::kill(scanner.pid, SIGKILL);

  bool died_of_a_signal = false;
  std::vector<running_scanner> still_running;
  for (std::size_t slot = 0; slot < running_.size(); ++slot) {
    // A pidfd turns readable when its process ends, so zero revents means still running. After a
    // failed poll revents tells nothing, and every scanner, killed above, is reaped.
    if (ready >= 0 && watched[slot].revents == 0) {
      still_running.push_back(running_[slot]);
      continue;
    }
    job& ended = jobs_[running_[slot].index];
    ended.wait_status = reap(running_[slot], ended.start_error);
    if (!poll_error.empty()) ended.start_error = poll_error;
    ended.state = job_state::ended;
    died_of_a_signal |= WIFSIGNALED(ended.wait_status);
  }
  running_ = std::move(still_running);
  if (died_of_a_signal) interrupt_guard::end_if_interrupted();
}

scan_pipeline::outcome scan_pipeline::run_into(std::size_t index, const std::string& output_path) {
  if (index >= jobs_.size())
    return {-1, "the scanner was asked for file number " + std::to_string(index) + " of only " +
                    std::to_string(jobs_.size()),
            false};
  job& wanted = jobs_[index];
  if (wanted.state == job_state::handed_over)
    return {-1, "the scanner was asked twice for " + sources_[index], false};

  start_ahead(index);
  // Until the wanted job has ended, start_ahead leaves at least one scanner in running_, so
  // reap_one never polls an empty list without end.
  while (wanted.state != job_state::ended) {
    reap_one();
    start_ahead(index);
  }
  wanted.state = job_state::handed_over;

  std::string move_problem;
  // A job whose scanner did not start may still have made its capture, which is placed all the
  // same.
  if (wanted.capture_made) {
    auto lock = interrupt_guard::hold();
    if (std::rename(capture_path(index).c_str(), output_path.c_str()) != 0)
      move_problem = "cannot place the capture at " + output_path + ": " + std::strerror(errno);
  }
  std::string problems = wanted.start_error;
  add_problem(problems, wanted.close_error);
  add_problem(problems, move_problem);
  // start_error also holds failures to watch or wait for the scanner, so its wait status is not
  // read then.
  if (!wanted.start_error.empty()) return {-1, problems, true};
  if (!move_problem.empty()) return {-1, problems, false};
  const scanner_end end = read_wait_status(wanted.wait_status);
  add_problem(problems, end.problem);
  return {static_cast<int16_t>(end.status), problems, false};
}

}  // namespace velmir::host
