/*
 * Scans the sources in index order on worker threads, ahead of the caller, and gives each result
 * out once. Workers claim the next index while it lies inside a window that moves with the highest
 * index asked for, and while the captures held in memory stay under a budget. run_into waits for
 * its index, takes the result out and places the capture at the path asked for. lock_ guards the
 * counters and the jobs; the scans themselves run without it.
 */
#include "host/in_process_road.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <unistd.h>

#include "host/interrupt_guard.h"
#include "host/scanner_name.h"

namespace velmir::host {

// A width below 1 counts as 1. Width 8 with 3 sources gives a lookahead of 32 but only 3 workers.
in_process_road::in_process_road(const velmir::rule_run& rules, const std::vector<std::string>& sources,
                                 std::string capture_dir, std::string alias_dir, int width,
                                 memory_captures& captures, std::size_t memory_limit)
    : rules_(rules),
      sources_(sources),
      capture_dir_(std::move(capture_dir)),
      alias_dir_(std::move(alias_dir)),
      captures_(captures),
      memory_limit_(memory_limit),
      lookahead_(4 * static_cast<std::size_t>(width < 1 ? 1 : width)),
      memory_budget_(memory_limit),
      jobs_(sources.size()) {
  const std::size_t count = std::min(static_cast<std::size_t>(width < 1 ? 1 : width), sources.size());
  // Reserved before the first thread starts, so a failed allocation here leaves no running thread
  // in a half-built object.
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
    // Set under the lock, so that a worker between its check and its sleep cannot miss the
    // wake-up. A scan under way is finished before its thread is joined.
    stopping_ = true;
  }
  more_wanted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::string in_process_road::capture_path(std::size_t index) const {
  return capture_dir_ + "/" + std::to_string(index);
}

// Never throws: memory that runs out is the scan's own end, as it is for a
// spawned velmir, and keeps what was captured before.
in_process_road::finished_scan in_process_road::scan(std::size_t index) const {
  finished_scan finished;
  try {
    auto memory = std::make_shared<std::string>();
    // Shared before the scan starts, so the text captured so far outlives an exception from it.
    finished.memory = memory;
    const std::string& source = sources_[index];
    const std::string alias = alias_of(alias_dir_, index);
    const std::string& name = is_named_by_alias(source, alias) ? alias : source;
    capture_sink sink(*memory, capture_path(index), memory_limit_);
    finished.scan.result = rules_.scan(velmir::source::file(source.c_str(), name.c_str()), sink);
    finished.scan.capture_out_of_memory = sink.out_of_memory();
    finished.scan.close_error = sink.close();
    finished.problem = sink.problem();
    // Null memory tells hand_over that the capture lies in the file at capture_path.
    if (sink.spilled()) finished.memory = nullptr;
  } catch (const std::bad_alloc&) {
    finished.scan.result = {velmir::exit_abnormal, velmir::scan_outcome::out_of_memory, 0};
  }
  return finished;
}

// Call with lock_ held. Width 2 gives a lookahead of 8, so with index 0 wanted, 0 to 7 may start.
// A full budget stops scans beyond the wanted index only; otherwise run_into could wait for a scan
// that nobody may start.
bool in_process_road::may_start_one() const {
  return next_to_start_ < jobs_.size() && next_to_start_ < wanted_ + lookahead_ &&
         (held_bytes_ < memory_budget_ || next_to_start_ <= wanted_);
}

// Call with lock_ held. Spilled captures have no memory and cost nothing; run_into subtracts the
// same size later.
void in_process_road::finish(std::size_t index, finished_scan finished) {
  if (finished.memory) held_bytes_ += finished.memory->size();
  jobs_[index].finished = std::move(finished);
}

void in_process_road::work() {
  std::unique_lock<std::mutex> locked(lock_);
  for (;;) {
    more_wanted_.wait(locked, [this] { return stopping_ || may_start_one(); });
    if (stopping_) return;
    // Claimed under the lock, so no two threads scan the same index.
    const std::size_t index = next_to_start_++;
    locked.unlock();
    finished_scan finished = scan(index);
    locked.lock();
    finish(index, std::move(finished));
    scan_done_.notify_all();
  }
}

scan_road::outcome in_process_road::run_into(std::size_t index, const std::string& output_path) {
  if (index >= jobs_.size())
    return {-1,
            host_error("the scanner was asked for file number " + std::to_string(index) + " of only " +
                       std::to_string(jobs_.size())),
            false};
  std::unique_lock<std::mutex> locked(lock_);
  job& wanted = jobs_[index];
  if (wanted.handed_over) return {-1, host_error("the scanner was asked twice for " + sources_[index]), false};
  wanted_ = std::max(wanted_, index);
  more_wanted_.notify_all();
  while (!wanted.finished) {
    // Without workers the caller scans in order up to its own index: asked for 2 first, it scans
    // 0, 1 and 2, and the first two wait in jobs_.
    if (workers_.empty() && next_to_start_ <= index) {
      const std::size_t next = next_to_start_++;
      locked.unlock();
      finished_scan finished = scan(next);
      locked.lock();
      finish(next, std::move(finished));
      continue;
    }
    scan_done_.wait(locked);
  }
  wanted.handed_over = true;
  finished_scan finished = std::move(*wanted.finished);
  wanted.finished.reset();
  if (finished.memory) held_bytes_ -= finished.memory->size();
  // Its bytes no longer hold up the scans after it.
  more_wanted_.notify_all();
  locked.unlock();
  return hand_over(index, std::move(finished), output_path);
}

scan_road::outcome in_process_road::hand_over(std::size_t index, finished_scan finished,
                                              const std::string& output_path) {
  host_status problem = finished.problem;
  if (finished.memory == nullptr && !problem) {
    // Cleanup after a signal takes this same lock, so it cannot remove the private directory in
    // the middle of the move.
    auto lock = interrupt_guard::hold();
    if (std::rename(capture_path(index).c_str(), output_path.c_str()) != 0)
      return {-1, errno_error("cannot place the capture at " + output_path), false};
    captures_.remove(output_path);
    placed_a_file_ = true;
  } else {
    // A capture file moved here before would stand behind the new capture.
    if (placed_a_file_) ::unlink(output_path.c_str());
    // With a problem and no memory, an empty capture is placed; the problem itself is returned
    // below.
    captures_.place(output_path, finished.memory ? finished.memory : std::make_shared<const std::string>());
  }
  if (problem) return {-1, problem, false};
  const scanner_end end = end_of(finished.scan);
  return {static_cast<int16_t>(end.status), end.problem, false};
}

}  // namespace velmir::host
