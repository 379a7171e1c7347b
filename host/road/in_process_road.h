// Scans each source file with velmir's own scanner in this process: the
// rule file loaded once, up to a number of scans at once on worker threads
// ahead of the filter, each into a capture in memory (or, when it is large,
// a file in the private directory). The filter reads the capture as it
// would read a spawned scanner's, through the host's file services.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/capture_sink.h"
#include "host/road/in_process_end.h"
#include "host/capture/memory_captures.h"
#include "host/road/scan_road.h"
#include "host/road/streamed_scan.h"
#include "host/road/worker_runs.h"
#include "host/process/stop_signal.h"
#include "scanner/rule_run.h"

namespace velmir::host {

class in_process_road final : public scan_road {
 public:
  // rules, sources and captures must outlive the road. capture_dir holds
  // the captures past memory_limit bytes, and the captures that wait in
  // memory hold up further scans once they reach that much together;
  // alias_dir names the sources whose paths a report line cannot carry, as
  // the spawned road does; width is how many scans may run at once.
  // walked: for each source, whether a walk found it (none when empty):
  // the scan of such a file tests it for binary (host/binary_probe.h).
  // runs, when given, runs the filter on the workers once the host's
  // thread falls behind them, for the files whose scan ended as it should
  // with its capture in memory; it must outlive the road. The host's thread
  // is handed over what it did not run.
  // streams: a file large enough to be split among the threads is handed
  // over as its scan begins, for a filter that reads each capture once, in
  // one go (velmir's own), so that it reads while the scan goes on.
  in_process_road(const velmir::rule_run& rules, const std::vector<std::string>& sources,
                  std::string capture_dir, std::string alias_dir, int width, memory_captures& captures,
                  std::size_t memory_limit = capture_memory_limit, std::vector<bool> walked = {},
                  worker_runs* runs = nullptr, bool streams = false);
  // Starts no more scans, ends those that wait for a FIFO's writer, and
  // waits for them all.
  ~in_process_road() override;
  in_process_road(const in_process_road&) = delete;
  in_process_road& operator=(const in_process_road&) = delete;

  // A velmir baseline, or a walked file that proved binary, when its scan
  // read it. A file whose filter ran on a worker is taken here, and is not
  // skipped: its run is told by the worker_runs.
  bool skips(std::size_t index) override;
  bool holds_no_marker(std::size_t index) const override {
    return index == asked_index_ && asked_marker_free_;
  }
 private:
  // Places the capture in memory at output_path, or moves a large one's
  // file there.
  outcome scan_into(std::size_t index, const std::string& output_path) override;

  enum class shortage : unsigned char { none, descriptors, memory };
  struct finished_scan {
    in_process_scan scan;
    memory_captures::bytes memory;  // null when the capture went to a file, or none could be had
    bool spilled = false;           // the capture went to a file
    host_status problem;            // the capture file could not be made, or no descriptor was free
    host_status cannot_open;        // why the source did not open, besides the scanner's words
    bool left_out = false;          // a baseline, or a walked file that proved binary
    bool marker_free = false;       // see scan_road::holds_no_marker
    shortage short_of = shortage::none;  // what the scan ran out of
    bool ran_on_worker = false;     // the filter ran on the worker that scanned it
    std::size_t run_bytes = 0;      // what that run's results hold
    std::shared_ptr<streamed_scan> streamed;  // a capture that its scan still writes
    bool published = false;         // handed over as a stream: nothing more to finish
  };
  struct job {
    std::optional<finished_scan> finished;
    bool handed_over = false;
  };

  // may_stream: on a worker, not on the thread that reads the captures.
  finished_scan scan(std::size_t index, bool may_stream);
  std::shared_ptr<streamed_scan> publish_stream(std::size_t index, bool marker_free);
  // scan(index) with locked holding lock_, given room when it runs short.
  finished_scan scan_with_room(std::size_t index, std::unique_lock<std::mutex>& locked);
  static host_error no_descriptor_problem();
  bool may_start_one() const;  // under lock_
  bool worth_preparing(int worker) const;     // under lock_
  bool worth_running_here(int worker) const;  // under lock_
  void work(int number);
  // The filter's run on this worker, where the scan ended as it should.
  void run_on_worker(std::size_t index, int number, finished_scan& finished);
  bool worth_waking_the_filter(std::size_t finished_index) const;  // under lock_
  void wake_a_worker(std::unique_lock<std::mutex>& locked);  // locked holds lock_
  void finish(std::size_t index, finished_scan finished);  // under lock_
  // Both with locked holding lock_: waits until the scan of index has
  // finished, then takes it from its job once.
  void wait_for(std::size_t index, std::unique_lock<std::mutex>& locked);
  finished_scan take(std::size_t index, std::unique_lock<std::mutex>& locked);
  outcome hand_over(std::size_t index, finished_scan finished, const std::string& output_path);

  // What skips() found out of the file it was last asked for.
  std::size_t asked_index_ = static_cast<std::size_t>(-1);
  bool asked_marker_free_ = false;

  const velmir::rule_run& rules_;
  const std::vector<std::string>& sources_;
  const std::vector<bool> walked_;
  const std::string capture_dir_;
  const std::string alias_dir_;
  memory_captures& captures_;
  const std::size_t memory_limit_;
  worker_runs* const runs_;
  const bool streams_;
  // Captures that may wait for the filter at most, so that one slow file
  // cannot pile up the captures of all the others. Their bytes are bounded
  // by memory_budget_ besides, so the count can be large: the workers scan
  // on past a large file while its scan holds the filter up.
  const std::size_t lookahead_;
  // Scans that may start before the filter wakes a worker for them.
  const std::size_t wake_batch_;
  // The bytes of waiting captures in memory past which no scan starts but
  // the one the filter waits for.
  const std::size_t memory_budget_;
  bool placed_a_file_ = false;  // a capture file was moved to an output path

  std::mutex lock_;
  std::condition_variable scan_done_;
  std::condition_variable more_wanted_;
  std::vector<job> jobs_;
  const int split_threads_;  // for a file big enough to split among threads
  std::size_t next_to_start_ = 0;
  std::size_t wanted_ = 0;  // the file the filter waits for or will ask for next
  std::size_t held_bytes_ = 0;  // of the finished captures in memory not handed over
  std::size_t waiting_for_host_ = 0;  // finished scans not handed over
  std::size_t idle_workers_ = 0;  // waiting on more_wanted_
  bool filter_waits_ = false;      // on scan_done_, for the file wanted_ and a batch after it
  std::size_t scans_running_ = 0;     // on workers, not waiting for room
  std::size_t waiting_for_room_ = 0;  // scans that ran short while others ran
  bool scanning_alone_ = false;       // one of those scans again, alone
  std::condition_variable room_;      // a scan ended: those waiting for room may go on
  bool stopping_ = false;
  stop_signal stop_;  // before the workers, which use it
  std::vector<std::shared_ptr<streamed_scan>> streamed_;  // handed over, for the end to let go
  std::vector<std::thread> workers_;
};

}  // namespace velmir::host
