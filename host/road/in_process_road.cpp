#include "host/road/in_process_road.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <new>
#include <system_error>
#include <utility>

#include "host/walk/baseline_mark.h"
#include "host/walk/binary_probe.h"
#include "common/allow_marker.h"
#include "host/capture/capture_file.h"
#include "host/walk/allow_probe.h"
#include "host/platform/file_access.h"
#include "common/scanner_name.h"

namespace velmir::host {
namespace {

constexpr std::size_t filter_batch = 16;
// Half a second in all, with alone_pause: a busy machine may keep the
// filter's thread from giving its descriptor back for a while.
constexpr int alone_tries = 50;
// Memory a scan of a source may take besides its capture: its blocks of
// lines and the report's buffers.
constexpr std::size_t scan_room = 16 << 20;
constexpr std::chrono::milliseconds alone_pause{10};
constexpr std::chrono::milliseconds filter_wait_limit{1};

// Gives the stream for a large file's capture, or null: see scan_source.
using stream_start = std::function<velmir::output_sink*(bool marker_free)>;

// Each source is opened once, and without waiting for a FIFO's writer. Of
// a regular file the first read tells whether it is a velmir baseline, or
// a walked one binary (then nullopt: left out), and the scan reads on from
// there. A FIFO or device is read, once it has a writer, until its end or
// the road's stop (stop_fd). One that cannot be opened so, a folder, a file
// whose first read fails, and a FIFO when the road has no stop are scanned
// by their path, for the scanner to say what it finds.
struct scanned_source {
  std::optional<velmir::scan_result> result;  // nullopt: left out (a baseline or a walked binary file), or no descriptor
  bool marker_free = false;                   // see scan_road::holds_no_marker
  bool no_descriptor = false;                 // none was free to open it: nothing read
  bool regular = false;                       // a regular file, which reads the same again
  int open_error = 0;                         // why it did not open, where "File not found!" is not all
};

bool is_descriptor_shortage(int error) { return error == EMFILE || error == ENFILE; }

// The hit gate reads each file with hits again for suppression markers;
// most hold none, and finding that out here, while the file is open and in
// the cache, runs on the workers instead of the filter's thread.
// A regular file big enough to be worth it is scanned by `threads` threads
// at once, all reading the one descriptor, so that one large file does not
// leave the other cores idle.
// A regular file large enough to be split among threads may be streamed:
// once it is known to be scanned, and whether it may hold markers, `start`
// gives the stream to write its capture to instead of sink, or null.
scanned_source scan_source(const velmir::rule_run& rules, const std::string& path, const char* name,
                           bool walked, int stop_fd, int threads, capture_sink& sink, const stream_start& start) {
  scanned_source scanned;
  const auto by_path = [&] {
    scanned.result = rules.scan(velmir::source::file(path.c_str(), name), sink);
    return scanned;
  };
  const int fd = platform::open_to_read(path);
  if (fd < 0) {
    const int error = errno;
    scanned.no_descriptor = is_descriptor_shortage(error);
    if (scanned.no_descriptor) return scanned;
    if (error != ENOENT && error != ENOTDIR) scanned.open_error = error;
    return by_path();
  }
  platform::file_facts facts;
  const bool examined = !platform::look_at_open(fd, facts);
  const bool regular = examined && facts.kind == platform::file_kind::regular;
  scanned.regular = regular;
  const bool read_here = regular || (examined && facts.kind != platform::file_kind::folder && stop_fd >= 0);
  // A FIFO named on the command line is read as cat reads it: from the
  // writer that comes, to its end.
  if (read_here && !regular && !walked) platform::wait_for_input(fd, stop_fd);
  char first_bytes[binary_probe_size];
  ssize_t got = 0;
  if (regular) got = platform::read_some(fd, first_bytes, sizeof first_bytes);
  const std::string_view read(first_bytes, got < 0 ? 0 : static_cast<std::size_t>(got));
  const bool left_out = starts_as_baseline(read) || (walked && looks_binary(read));
  const bool splits = regular && threads > 1 && facts.size >= velmir::scan_options{}.split_from;
  if (read_here && got >= 0 && !left_out && splits && start) {
    const result<bool> may_hold = file_may_hold(fd, common::allow_marker_tag, path);
    if (velmir::output_sink* stream = start(may_hold.ok() && !may_hold.value())) {
      scanned.result = rules.scan(velmir::source::opened(fd, read, name, stop_fd), *stream, {.threads = threads});
      platform::close_file(fd);
      return scanned;
    }
  }
  if (read_here && got >= 0 && !left_out) {
    scanned.result = rules.scan(velmir::source::opened(fd, read, name, stop_fd), sink, {.threads = threads});
    if (regular && !sink.empty()) {
      const result<bool> may_hold = file_may_hold(fd, common::allow_marker_tag, path);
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
                                 std::vector<bool> walked, worker_runs* runs, bool streams)
    : scan_road(sources.size()),
      rules_(rules),
      sources_(sources),
      walked_(std::move(walked)),
      capture_dir_(std::move(capture_dir)),
      alias_dir_(std::move(alias_dir)),
      captures_(captures),
      memory_limit_(memory_limit),
      runs_(runs),
      streams_(streams),
      lookahead_(64 * static_cast<std::size_t>(width < 1 ? 1 : width)),
      wake_batch_(lookahead_ / 2),
      memory_budget_(memory_limit),
      jobs_(sources.size()),
      split_threads_(width < 1 ? 1 : width) {
  const std::size_t count = std::min(static_cast<std::size_t>(width < 1 ? 1 : width), sources.size());
  workers_.reserve(count);
  // With fewer workers than asked for, or none, run_into scans what it
  // waits for itself. Each worker starts only once room for its scans is
  // set aside, held until all have started: under a limit of memory
  // (ulimit -v) the threads' stacks would otherwise leave the scans none.
  std::vector<std::unique_ptr<char[]>> rooms;
  try {
    while (workers_.size() < count) {
      rooms.push_back(std::unique_ptr<char[]>(new char[scan_room]));
      const int number = static_cast<int>(workers_.size());
      workers_.emplace_back([this, number] { work(number); });
    }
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
  // Scans that stream to a filter no longer reading end without waiting.
  std::vector<std::shared_ptr<streamed_scan>> streamed;
  {
    const std::lock_guard<std::mutex> locked(lock_);
    streamed.swap(streamed_);
  }
  for (const std::shared_ptr<streamed_scan>& scan : streamed) scan->bytes->let_go();
  for (std::thread& worker : workers_) worker.join();
}

// Never throws: memory that runs out is the scan's own end, as it is for a
// spawned velmir, and keeps what was captured before.
in_process_road::finished_scan in_process_road::scan(std::size_t index, bool may_stream) {
  finished_scan finished;
  // Until the source has been read, a scan may be tried again.
  bool reads_the_same_again = true;
  try {
    auto memory = std::make_shared<std::string>();
    finished.memory = memory;
    const std::string& source = sources_[index];
    const std::string alias = common::alias_of(alias_dir_, index);
    const std::string& name = common::is_named_by_alias(source, alias) ? alias : source;
    capture_sink sink(*memory, capture_file_of(capture_dir_, index), memory_limit_);
    const bool walked = index < walked_.size() && walked_[index];
    std::shared_ptr<streamed_scan> streamed;
    const stream_start start = [&](bool marker_free) -> velmir::output_sink* {
      streamed = publish_stream(index, marker_free);
      return streamed ? streamed->bytes.get() : nullptr;
    };
    const scanned_source scanned = scan_source(rules_, source, name.c_str(), walked, stop_.read_end(),
                                               split_threads_, sink, may_stream && streams_ ? start : nullptr);
    if (streamed) {
      // Handed over at its start: its end goes to the host by the stream.
      streamed->end({*scanned.result});
      finished.published = true;
      return finished;
    }
    reads_the_same_again = scanned.regular;
    if (scanned.no_descriptor) {
      finished.short_of = shortage::descriptors;
      finished.problem = no_descriptor_problem();
      return finished;
    }
    if (scanned.open_error != 0) finished.cannot_open = errno_error("cannot open it", scanned.open_error);
    finished.left_out = !scanned.result;
    finished.marker_free = scanned.marker_free;
    finished.scan.result =
        scanned.result.value_or(velmir::scan_result{velmir::exit_completed, velmir::scan_outcome::completed, 0});
    if (finished.left_out) return finished;
    finished.scan.capture_out_of_memory = sink.out_of_memory();
    finished.scan.close_error = sink.close();
    finished.problem = sink.problem();
    if (sink.spilled()) {
      finished.memory = nullptr;
      finished.spilled = true;
    }
    const bool out_of_memory =
        finished.scan.capture_out_of_memory || finished.scan.result.outcome == velmir::scan_outcome::out_of_memory;
    if (out_of_memory && scanned.regular) finished.short_of = shortage::memory;
  } catch (const std::bad_alloc&) {
    finished.scan.result = {velmir::exit_abnormal, velmir::scan_outcome::out_of_memory, 0};
    if (reads_the_same_again) finished.short_of = shortage::memory;
  }
  return finished;
}

// Where not even one file can be open, the limit is what the user must
// change.
host_error in_process_road::no_descriptor_problem() {
  return host_error(errno_error("cannot open it", EMFILE).message() + platform::open_file_limit_note());
}

// Scans that run short of descriptors or memory while others run are
// scanned again once every other scan has ended, one at a time, and no
// new scan starts meanwhile: fewer files open at once and fewer scans'
// memory, as the spawned road waits for processes. Only a scan that runs
// short alone ends as it did.
in_process_road::finished_scan in_process_road::scan_with_room(std::size_t index,
                                                                std::unique_lock<std::mutex>& locked) {
  ++scans_running_;
  locked.unlock();
  finished_scan finished = scan(index, true);
  locked.lock();
  // A published scan gave its place up as it was published.
  if (!finished.published) --scans_running_;
  while (finished.short_of != shortage::none && (scans_running_ > 0 || waiting_for_room_ > 0 || scanning_alone_)) {
    ++waiting_for_room_;
    room_.wait(locked, [this] { return scans_running_ == 0 && !scanning_alone_; });
    --waiting_for_room_;
    scanning_alone_ = true;
    locked.unlock();
    // Not streamed: the scan alone must end for the others to go on.
    finished = scan(index, false);
    // The filter's thread may hold a descriptor for a moment (it reads a
    // file with hits again): a few tries before the limit is to blame.
    for (int tried = 1; finished.short_of == shortage::descriptors && tried < alone_tries; ++tried) {
      std::this_thread::sleep_for(alone_pause);
      finished = scan(index, false);
    }
    locked.lock();
    scanning_alone_ = false;
    // Alone now: what it ran short of is the limit itself.
    if (finished.short_of != shortage::none) break;
  }
  room_.notify_all();
  return finished;
}

// A worker loads an instance of the filter only when it would otherwise
// wait for the host to take what was scanned ahead: loading costs more than
// a small run gains, but costs nothing then. Not while scans are short of
// memory or descriptors, which an instance takes too.
bool in_process_road::worth_preparing(int worker) const {
  if (runs_ == nullptr || runs_->ready(worker)) return false;
  if (runs_->on_every_file()) return true;
  return next_to_start_ < jobs_.size() && !may_start_one() && waiting_for_room_ == 0 && !scanning_alone_;
}

// A worker with an instance runs the filter whenever the host is a batch
// behind.
bool in_process_road::worth_running_here(int worker) const {
  return runs_ != nullptr && runs_->ready(worker) && (runs_->on_every_file() || waiting_for_host_ >= filter_batch);
}

bool in_process_road::may_start_one() const {
  return next_to_start_ < jobs_.size() && next_to_start_ < wanted_ + lookahead_ && waiting_for_room_ == 0 &&
         !scanning_alone_ && (held_bytes_ < memory_budget_ || next_to_start_ <= wanted_);
}

void in_process_road::finish(std::size_t index, finished_scan finished) {
  if (finished.memory) held_bytes_ += finished.memory->size();
  held_bytes_ += finished.run_bytes;
  ++waiting_for_host_;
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
void in_process_road::work(int number) {
  std::unique_lock<std::mutex> locked(lock_);
  for (;;) {
    if (worth_preparing(number)) {
      // Counted as a scan: loading takes descriptors and memory too, which
      // a scan short of them waits for.
      ++scans_running_;
      locked.unlock();
      runs_->prepare(number);
      locked.lock();
      --scans_running_;
      room_.notify_all();
    }
    ++idle_workers_;
    more_wanted_.wait(locked, [this] { return stopping_ || may_start_one(); });
    --idle_workers_;
    if (stopping_) return;
    const std::size_t index = next_to_start_++;
    const bool wake_another = idle_workers_ > 0 && may_start_one();
    if (wake_another) {
      locked.unlock();
      more_wanted_.notify_one();
      locked.lock();
    }
    finished_scan finished = scan_with_room(index, locked);
    if (finished.published) continue;
    if (worth_running_here(number)) {
      locked.unlock();
      run_on_worker(index, number, finished);
      locked.lock();
    }
    finish(index, std::move(finished));
    // Scans held back while one waited for room may start again.
    if (idle_workers_ > 0 && may_start_one()) {
      locked.unlock();
      more_wanted_.notify_one();
      locked.lock();
    }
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
      // Not streamed: this thread reads what it scans.
      finished_scan finished = scan(next, false);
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
  held_bytes_ -= finished.run_bytes;
  --waiting_for_host_;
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
  const bool left_out = jobs_[index].finished->left_out;
  if (!left_out && !jobs_[index].finished->ran_on_worker) return false;
  take(index, locked);
  return left_out;
}

// Only a scan that ended as it should, with nothing to report but its
// status, is run here: everything else is told by the host's thread, in
// its order among the other files' output.
void in_process_road::run_on_worker(std::size_t index, int number, finished_scan& finished) {
  const bool plain_end = !finished.left_out && finished.memory && !finished.spilled && !finished.problem &&
                         !finished.cannot_open && finished.short_of == shortage::none &&
                         !finished.scan.capture_out_of_memory && finished.scan.close_error == 0 &&
                         finished.scan.result.outcome == velmir::scan_outcome::completed;
  if (!plain_end) return;
  const scanner_end end = end_of(finished.scan);
  const scanned_capture capture{finished.memory, {static_cast<int16_t>(end.status), end.problem, false}};
  const std::optional<std::size_t> kept = runs_->run(index, number, capture);
  if (!kept) return;
  finished.memory = nullptr;
  finished.ran_on_worker = true;
  finished.run_bytes = *kept;
}

scan_road::outcome in_process_road::scan_into(std::size_t index, const std::string& output_path) {
  std::unique_lock<std::mutex> locked(lock_);
  if (jobs_[index].handed_over) return asked_twice(sources_[index]);
  wait_for(index, locked);
  finished_scan finished = take(index, locked);
  locked.unlock();
  return hand_over(index, std::move(finished), output_path);
}

// The stream of a large file's scan, handed to the host's thread as the
// file's finished scan before the scan has begun.
// It waits for the host's thread from then on, so it no longer counts
// among the scans that one short of room waits for: that one may be the
// file the host's thread waits for. None once the road is ending: no one
// would read it.
std::shared_ptr<streamed_scan> in_process_road::publish_stream(std::size_t index, bool marker_free) {
  finished_scan published;
  published.streamed = std::make_shared<streamed_scan>();
  published.marker_free = marker_free;
  std::shared_ptr<streamed_scan> streamed = published.streamed;
  {
    const std::lock_guard<std::mutex> locked(lock_);
    if (stopping_) return nullptr;
    streamed_.push_back(streamed);
    finish(index, std::move(published));
    --scans_running_;
  }
  room_.notify_all();
  scan_done_.notify_one();
  return streamed;
}

scan_road::outcome in_process_road::hand_over(std::size_t index, finished_scan finished,
                                              const std::string& output_path) {
  if (finished.streamed) {
    captures_.place(output_path, finished.streamed->bytes);
    return {0, std::nullopt, false, std::move(finished.streamed)};
  }
  host_status problem = finished.problem;
  if (finished.spilled && !problem) {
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
  // Without a descriptor for one file no later file opens either: one
  // message, and the run stops.
  if (problem) return {-1, problem, finished.short_of == shortage::descriptors};
  const scanner_end end = end_of(finished.scan);
  return {static_cast<int16_t>(end.status), end.problem ? end.problem : finished.cannot_open, false};
}

}  // namespace velmir::host
