#include "host/road/in_process_road.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

#include "host/walk/baseline_mark.h"
#include "host/walk/binary_probe.h"
#include "host/walk/allow_marker.h"
#include "host/capture/capture_file.h"
#include "host/walk/allow_probe.h"
#include "host/platform/file_access.h"
#include "host/road/scanner_name.h"

namespace velmir::host {
namespace {

constexpr std::size_t filter_batch = 16;
constexpr std::chrono::milliseconds filter_wait_limit{1};

// Each source is opened once, and without waiting for a FIFO's writer. Of
// a regular file the first read tells whether it is a velmir baseline, or
// a walked one binary (then nullopt: left out), and the scan reads on from
// there. A FIFO or device is read until its end or the road's stop
// (stop_fd). One that cannot be opened so, a folder, a file whose first
// read fails, and a FIFO when the road has no stop are scanned by their
// path, for the scanner to say what it finds.
struct scanned_source {
  std::optional<velmir::scan_result> result;  // nullopt: left out, a baseline or a walked binary file
  bool marker_free = false;                   // see scan_road::holds_no_marker
};

// The hit gate reads each file with hits again for suppression markers;
// most hold none, and finding that out here, while the file is open and in
// the cache, runs on the workers instead of the filter's thread.
// A regular file big enough to be worth it is scanned by `threads` threads
// at once (read by its path again, which the split scan reads piece by
// piece), so that one large file does not leave the other cores idle.
scanned_source scan_source(const velmir::rule_run& rules, const std::string& path, const char* name,
                           bool walked, int stop_fd, int threads, capture_sink& sink) {
  scanned_source scanned;
  const auto by_path = [&] {
    scanned.result = rules.scan(velmir::source::file(path.c_str(), name), sink);
    return scanned;
  };
  const int fd = platform::open_to_read(path);
  if (fd < 0) return by_path();
  platform::file_facts facts;
  const bool examined = !platform::look_at_open(fd, facts);
  const bool regular = examined && facts.kind == platform::file_kind::regular;
  const bool read_here = regular || (examined && facts.kind != platform::file_kind::folder && stop_fd >= 0);
  char first_bytes[binary_probe_size];
  ssize_t got = 0;
  if (regular) got = platform::read_some(fd, first_bytes, sizeof first_bytes);
  const std::string_view read(first_bytes, got < 0 ? 0 : static_cast<std::size_t>(got));
  const velmir::scan_options split{.threads = threads};
  const bool big = regular && threads > 1 && facts.size >= split.split_from;
  const bool left_out = starts_as_baseline(read) || (walked && looks_binary(read));
  if (read_here && got >= 0 && !left_out) {
    scanned.result = big ? rules.scan(velmir::source::file(path.c_str(), name), sink, split)
                         : rules.scan(velmir::source::opened(fd, read, name, stop_fd), sink);
    if (regular && !sink.empty()) {
      const result<bool> may_hold = file_may_hold(fd, allow_marker_tag, path);
      scanned.marker_free = may_hold.ok() && !may_hold.value();
    }
  }
  // Read-only: a failing close loses nothing.
  platform::close_file(fd);
  if (!read_here || got < 0) return by_path();
  return scanned;
}

}  // namespace

in_process_road::in_process_road(const velmir::rule_run& rules, const std::vector<std::string>& sources,
                                 std::string capture_dir, std::string alias_dir, int width,
                                 memory_captures& captures, std::size_t memory_limit,
                                 std::vector<bool> walked)
    : rules_(rules),
      sources_(sources),
      walked_(std::move(walked)),
      capture_dir_(std::move(capture_dir)),
      alias_dir_(std::move(alias_dir)),
      captures_(captures),
      memory_limit_(memory_limit),
      lookahead_(64 * static_cast<std::size_t>(width < 1 ? 1 : width)),
      wake_batch_(lookahead_ / 2),
      memory_budget_(memory_limit),
      jobs_(sources.size()),
      split_threads_(width < 1 ? 1 : width) {
  const std::size_t count = std::min(static_cast<std::size_t>(width < 1 ? 1 : width), sources.size());
  workers_.reserve(count);
  // With fewer workers than asked for, or none, run_into scans what it waits for itself.
  try {
    while (workers_.size() < count) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

in_process_road::~in_process_road() {
  {
    const std::lock_guard<std::mutex> locked(lock_);
    stopping_ = true;
  }
  more_wanted_.notify_all();
  stop_.hang_up();
  for (std::thread& worker : workers_) worker.join();
}

// Never throws: memory that runs out is the scan's own end, as it is for a
// spawned velmir, and keeps what was captured before.
in_process_road::finished_scan in_process_road::scan(std::size_t index) const {
  finished_scan finished;
  try {
    auto memory = std::make_shared<std::string>();
    finished.memory = memory;
    const std::string& source = sources_[index];
    const std::string alias = alias_of(alias_dir_, index);
    const std::string& name = is_named_by_alias(source, alias) ? alias : source;
    capture_sink sink(*memory, capture_file_of(capture_dir_, index), memory_limit_);
    const bool walked = index < walked_.size() && walked_[index];
    const scanned_source scanned =
        scan_source(rules_, source, name.c_str(), walked, stop_.read_end(), split_threads_, sink);
    finished.left_out = !scanned.result;
    finished.marker_free = scanned.marker_free;
    finished.scan.result =
        scanned.result.value_or(velmir::scan_result{velmir::exit_completed, velmir::scan_outcome::completed, 0});
    if (finished.left_out) return finished;
    finished.scan.capture_out_of_memory = sink.out_of_memory();
    finished.scan.close_error = sink.close();
    finished.problem = sink.problem();
    if (sink.spilled()) finished.memory = nullptr;
  } catch (const std::bad_alloc&) {
    finished.scan.result = {velmir::exit_abnormal, velmir::scan_outcome::out_of_memory, 0};
  }
  return finished;
}

bool in_process_road::may_start_one() const {
  return next_to_start_ < jobs_.size() && next_to_start_ < wanted_ + lookahead_ &&
         (held_bytes_ < memory_budget_ || next_to_start_ <= wanted_);
}

void in_process_road::finish(std::size_t index, finished_scan finished) {
  if (finished.memory) held_bytes_ += finished.memory->size();
  jobs_[index].finished = std::move(finished);
}

// The file the filter waits for is done, and with it a batch of those after
// it, or all that can be: each wake costs the worker that wakes it more
// than a scan of a small file, and a filter that outpaces the scans (one
// worker) would be woken for every file. The filter looks again after
// filter_wait_limit in any case, so that a file done before a scan that
// never ends (a FIFO's) is not held back.
bool in_process_road::worth_waking_the_filter(std::size_t finished_index) const {
  return jobs_[wanted_].finished &&
         (finished_index + 1 >= wanted_ + filter_batch || finished_index + 1 == jobs_.size() || !may_start_one());
}

// A worker wakes another only when a further scan may start, and the
// filter only once there is a batch to go on with: most scans end with no
// one to wake.
void in_process_road::work() {
  std::unique_lock<std::mutex> locked(lock_);
  for (;;) {
    ++idle_workers_;
    more_wanted_.wait(locked, [this] { return stopping_ || may_start_one(); });
    --idle_workers_;
    if (stopping_) return;
    const std::size_t index = next_to_start_++;
    const bool wake_another = idle_workers_ > 0 && may_start_one();
    locked.unlock();
    if (wake_another) more_wanted_.notify_one();
    finished_scan finished = scan(index);
    locked.lock();
    finish(index, std::move(finished));
    if (filter_waits_ && worth_waking_the_filter(index)) {
      locked.unlock();
      scan_done_.notify_one();
      locked.lock();
    }
  }
}

// Waking a thread costs the filter's thread more than a scan of a small
// file costs a worker, so the filter wakes one worker only once a batch of
// scans may start, or the one it waits for; that worker wakes the next.
void in_process_road::wake_a_worker(std::unique_lock<std::mutex>& locked) {
  if (idle_workers_ == 0 || !may_start_one()) return;
  const std::size_t window_end = std::min(jobs_.size(), wanted_ + lookahead_);
  const bool batch_ready = next_to_start_ + wake_batch_ <= window_end || window_end == jobs_.size();
  if (!batch_ready && next_to_start_ > wanted_) return;
  locked.unlock();
  more_wanted_.notify_one();
  locked.lock();
}

void in_process_road::wait_for(std::size_t index, std::unique_lock<std::mutex>& locked) {
  wanted_ = std::max(wanted_, index);
  wake_a_worker(locked);
  while (!jobs_[index].finished) {
    if (workers_.empty() && next_to_start_ <= index) {
      const std::size_t next = next_to_start_++;
      locked.unlock();
      finished_scan finished = scan(next);
      locked.lock();
      finish(next, std::move(finished));
      continue;
    }
    filter_waits_ = true;
    scan_done_.wait_for(locked, filter_wait_limit);
    filter_waits_ = false;
  }
}

in_process_road::finished_scan in_process_road::take(std::size_t index, std::unique_lock<std::mutex>& locked) {
  job& taken = jobs_[index];
  taken.handed_over = true;
  finished_scan finished = std::move(*taken.finished);
  taken.finished.reset();
  if (finished.memory) held_bytes_ -= finished.memory->size();
  // Its bytes no longer hold up the scans after it.
  wake_a_worker(locked);
  return finished;
}

bool in_process_road::skips(std::size_t index) {
  if (index >= jobs_.size()) return false;
  std::unique_lock<std::mutex> locked(lock_);
  asked_index_ = index;
  asked_marker_free_ = false;
  if (jobs_[index].handed_over) return false;
  wait_for(index, locked);
  asked_marker_free_ = jobs_[index].finished->marker_free;
  if (!jobs_[index].finished->left_out) return false;
  take(index, locked);
  return true;
}

scan_road::outcome in_process_road::run_into(std::size_t index, const std::string& output_path) {
  if (index >= jobs_.size())
    return {-1,
            host_error("the scanner was asked for file number " + std::to_string(index) + " of only " +
                       std::to_string(jobs_.size())),
            false};
  std::unique_lock<std::mutex> locked(lock_);
  if (jobs_[index].handed_over)
    return {-1, host_error("the scanner was asked twice for " + sources_[index]), false};
  wait_for(index, locked);
  finished_scan finished = take(index, locked);
  locked.unlock();
  return hand_over(index, std::move(finished), output_path);
}

scan_road::outcome in_process_road::hand_over(std::size_t index, finished_scan finished,
                                              const std::string& output_path) {
  host_status problem = finished.problem;
  if (finished.memory == nullptr && !problem) {
    if (host_status why = place_capture_file(capture_file_of(capture_dir_, index), output_path))
      return {-1, std::move(why), false};
    captures_.remove(output_path);
    placed_a_file_ = true;
  } else {
    // A capture file moved here before would stand behind the new capture
    // once the filter deletes it; the filter may have deleted the file already.
    if (placed_a_file_) {
      const std::error_code error = platform::remove_file(output_path);
      if (error && error != std::errc::no_such_file_or_directory && !problem)
        problem = host_error("cannot remove the earlier capture file at " + output_path + ": " + error.message());
    }
    captures_.place(output_path, finished.memory ? finished.memory : std::make_shared<const std::string>());
  }
  if (problem) return {-1, problem, false};
  const scanner_end end = end_of(finished.scan);
  return {static_cast<int16_t>(end.status), end.problem, false};
}

}  // namespace velmir::host
