#include "host/scan_pipeline.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/interrupt_guard.h"
#include "host/scanner_process.h"

namespace velmir::host {

scan_pipeline::scan_pipeline(std::string scanner, std::string rules,
                             const std::vector<std::string>& sources, std::string capture_dir,
                             std::string alias_dir, int width)
    : scanner_(std::move(scanner)),
      rules_(std::move(rules)),
      sources_(sources),
      capture_dir_(std::move(capture_dir)),
      alias_dir_(std::move(alias_dir)),
      width_(static_cast<std::size_t>(width < 1 ? 1 : width)),
      lookahead_(4 * width_),
      jobs_(sources.size()) {}

scan_pipeline::~scan_pipeline() {
  for (const auto& [pid, index] : running_) ::kill(pid, SIGKILL);
  for (const auto& [pid, index] : running_) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    auto lock = interrupt_guard::hold();
    interrupt_guard::forget_child(pid);
  }
}

std::string scan_pipeline::capture_path(std::size_t index) const {
  return capture_dir_ + "/" + std::to_string(index);
}

std::string scan_pipeline::alias_path(std::size_t index) const {
  return alias_dir_ + "/" + std::to_string(index);
}

// A path that a report line cannot carry whole: one that holds a field
// separator or a line end, or one longer than its alias, which leaves
// the report line less room before the filter cuts it.
namespace {
bool needs_alias(const std::string& source, std::size_t alias_length) {
  return source.size() > alias_length || source.find_first_of("~\r\n") != std::string::npos;
}
}  // namespace

// Such a path is given to the scanner as a symbolic link to the source as
// an absolute path; any other path is given as it is, so that its report
// lines keep the bytes they always had. A source that does not exist gives
// a dangling link, and the scanner says "File not found!" as it would for
// the path itself. An empty path is given as it is, and so is any path
// whose alias cannot be made; the run says why.
std::string scan_pipeline::scanner_name_for(std::size_t index) {
  const std::string& source = sources_[index];
  job& aliased = jobs_[index];
  std::string alias = alias_path(index);
  if (source.empty() || !needs_alias(source, alias.size())) return source;
  std::string target = source;
  if (source.front() != '/') {
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr) {
      aliased.alias_problem = std::string("cannot find the current folder: ") + std::strerror(errno);
      return source;
    }
    target = std::string(folder) + "/" + source;
    std::free(folder);
  }
  if (::symlink(target.c_str(), alias.c_str()) != 0) {
    aliased.alias_problem = "cannot make the alias " + alias + " of " + source + ": " + std::strerror(errno);
    return source;
  }
  aliased.alias_made = true;
  return alias;
}

void scan_pipeline::start_ahead(std::size_t current) {
  while (next_to_start_ < jobs_.size() && next_to_start_ < current + lookahead_ &&
         running_.size() < width_)
    start(next_to_start_++);
}

void scan_pipeline::start(std::size_t index) {
  job& started = jobs_[index];
  const std::string capture = capture_path(index);
  auto lock = interrupt_guard::hold();
  const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    started.start_error = "cannot make the capture file " + capture + ": " + std::strerror(errno);
    started.state = job_state::ended;
    return;
  }
  started.capture_made = true;
  const started_scanner scanner = start_scanner(scanner_, rules_, scanner_name_for(index), fd);
  if (::close(fd) != 0)
    started.close_error = "cannot close the capture file " + capture + ": " + std::strerror(errno);
  if (!scanner.error.empty()) {
    started.start_error = scanner.error;
    started.state = job_state::ended;
    return;
  }
  started.state = job_state::running;
  running_.emplace(scanner.pid, index);
  interrupt_guard::watch_child(scanner.pid);
}

void scan_pipeline::reap_one() {
  int wait_status = 0;
  pid_t pid;
  do {
    pid = ::waitpid(-1, &wait_status, 0);
  } while (pid < 0 && errno == EINTR);
  if (pid < 0) {
    const std::string why = std::string("cannot wait for the scanner: ") + std::strerror(errno);
    for (const auto& [lost, index] : running_) {
      jobs_[index].start_error = why;
      jobs_[index].state = job_state::ended;
    }
    running_.clear();
    return;
  }
  const auto found = running_.find(pid);
  if (found == running_.end()) return;  // not one of the scanners
  job& ended = jobs_[found->second];
  ended.wait_status = wait_status;
  ended.state = job_state::ended;
  running_.erase(found);
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_child(pid);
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
  while (wanted.state != job_state::ended) {
    reap_one();
    start_ahead(index);
  }
  wanted.state = job_state::handed_over;

  std::string move_problem;
  if (wanted.capture_made) {
    auto lock = interrupt_guard::hold();
    if (std::rename(capture_path(index).c_str(), output_path.c_str()) != 0)
      move_problem = "cannot place the capture at " + output_path + ": " + std::strerror(errno);
  }
  if (wanted.alias_made && ::unlink(alias_path(index).c_str()) != 0 && wanted.alias_problem.empty())
    wanted.alias_problem = "cannot remove the alias " + alias_path(index) + ": " + std::strerror(errno);
  if (!wanted.start_error.empty()) return {-1, wanted.start_error, true};
  if (!move_problem.empty()) return {-1, move_problem, false};
  const scanner_end end = read_wait_status(wanted.wait_status);
  std::string problem = end.problem.empty() ? wanted.close_error : end.problem;
  if (problem.empty()) problem = wanted.alias_problem;
  return {static_cast<int16_t>(end.status), problem, false};
}

}  // namespace velmir::host
