#include "host/road/spawned_road.h"

#include "host/capture/capture_file.h"
#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"
#include "host/road/scanner_name.h"
#include "host/road/scanner_process.h"

namespace velmir::host {
namespace {

// A run's problems are told in one error, in the order they came.
void add_problem(host_status& problems, const host_status& problem) {
  if (!problem) return;
  problems = problems ? host_error(problems->message() + "; " + problem->message()) : *problem;
}

}  // namespace

spawned_road::spawned_road(std::string scanner, std::string rules,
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

spawned_road::~spawned_road() {
  for (const running_scanner& scanner : running_) kill_scanner(scanner.pid);
  for (const running_scanner& scanner : running_) reap(scanner.pid);
}

std::string spawned_road::alias_path(std::size_t index) const { return alias_of(alias_dir_, index); }

// The alias is a symbolic link to the source as an absolute path (on
// Windows first a hard link: see platform::make_alias). A source that does
// not exist gives a dangling link, and the scanner says "File not found!" as
// it would for the path itself. A name that the scanner would not get whole
// goes by its alias too. A path whose alias cannot be made is given as it
// is; the run says why.
std::string spawned_road::scanner_name_for(std::size_t index) {
  const std::string& source = sources_[index];
  job& aliased = jobs_[index];
  std::string alias = alias_path(index);
  if (!is_named_by_alias(source, alias) && scanner_takes_whole(source)) return source;
  // A start that waited for a free process tries again with the same alias.
  if (aliased.alias_made) return alias;
  std::string target = source;
  if (!platform::is_absolute(source)) {
    const std::optional<std::string> folder = platform::current_folder();
    if (!folder) {
      aliased.alias_problem = errno_error("cannot find the current folder");
      return source;
    }
    target = platform::joined(*folder, source);
  }
  if (const std::error_code error = platform::make_alias(target, alias)) {
    aliased.alias_problem = host_error("cannot make the alias " + alias + " of " + source + ": " + error.message());
    return source;
  }
  aliased.alias_made = true;
  return alias;
}

void spawned_road::start_ahead(std::size_t current) {
  while (next_to_start_ < jobs_.size() && next_to_start_ < current + lookahead_ &&
         running_.size() < width_) {
    if (start(next_to_start_, !running_.empty()) == start_result::try_later) return;
    ++next_to_start_;
  }
}

spawned_road::start_result spawned_road::start(std::size_t index, bool may_wait) {
  job& started = jobs_[index];
  const std::string capture = capture_file_of(capture_dir_, index);
  auto lock = interrupt_guard::hold();
  const int fd = platform::create_private_file(capture);
  if (fd < 0) {
    started.start_error = errno_error("cannot make the capture file " + capture);
    started.state = job_state::ended;
    return start_result::failed;
  }
  started.capture_made = true;
  const started_scanner scanner = start_scanner(scanner_, rules_, scanner_name_for(index), fd);
  started.close_error.reset();
  if (platform::close_file(fd) != 0) started.close_error = errno_error("cannot close the capture file " + capture);
  // Out of processes for a moment: a scanner that ends gives one back.
  if (scanner.temporary_failure && may_wait) return start_result::try_later;
  if (scanner.error) {
    started.start_error = scanner.error;
    started.state = job_state::ended;
    return start_result::failed;
  }
  started.state = job_state::running;
  running_.push_back({scanner.pid, index});
  interrupt_guard::watch_child(scanner.pid);
  return start_result::started;
}

result<int> spawned_road::reap(pid_t scanner) {
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_child(scanner);
  return wait_status_of(scanner);
}

// Waits for the scanners alone: a loaded filter may have children of its own.
void spawned_road::reap_one() {
  for (;;) {
    bool died_of_a_signal = false;
    std::vector<running_scanner> still_running;
    for (const running_scanner& scanner : running_) {
      if (!has_ended(scanner.pid)) {
        still_running.push_back(scanner);
        continue;
      }
      job& ended = jobs_[scanner.index];
      const result<int> reaped = reap(scanner.pid);
      if (reaped.ok())
        ended.wait_status = reaped.value();
      else
        ended.start_error = reaped.error();
      ended.state = job_state::ended;
      died_of_a_signal |= ended_by_signal(ended.wait_status);
    }
    if (still_running.size() < running_.size()) {
      running_ = std::move(still_running);
      if (died_of_a_signal) interrupt_guard::end_if_interrupted();
      return;
    }
    end_watch_.wait_for_a_scanner_to_end();
  }
}

spawned_road::outcome spawned_road::run_into(std::size_t index, const std::string& output_path) {
  if (index >= jobs_.size())
    return {-1,
            host_error("the scanner was asked for file number " + std::to_string(index) + " of only " +
                       std::to_string(jobs_.size())),
            false};
  job& wanted = jobs_[index];
  if (wanted.state == job_state::handed_over)
    return {-1, host_error("the scanner was asked twice for " + sources_[index]), false};

  start_ahead(index);
  while (wanted.state != job_state::ended) {
    reap_one();
    start_ahead(index);
  }
  wanted.state = job_state::handed_over;

  const host_status move_problem =
      wanted.capture_made ? place_capture_file(capture_file_of(capture_dir_, index), output_path) : std::nullopt;
  if (wanted.alias_made) {
    if (const std::error_code error = platform::remove_file(alias_path(index)))
      add_problem(wanted.alias_problem,
                  host_error("cannot remove the alias " + alias_path(index) + ": " + error.message()));
  }
  host_status problems = wanted.start_error;
  add_problem(problems, wanted.close_error);
  add_problem(problems, move_problem);
  if (wanted.start_error) return {-1, problems, true};
  if (move_problem) return {-1, problems, false};
  const scanner_end end = read_wait_status(wanted.wait_status);
  add_problem(problems, end.problem);
  add_problem(problems, wanted.alias_problem);
  return {static_cast<int16_t>(end.status), problems, false};
}

}  // namespace velmir::host
