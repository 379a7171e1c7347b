// The filter's runs on the in-process road's own worker threads: a worker
// that has scanned a file into memory hands the capture over at once, on
// the same thread, instead of leaving it for the host's thread. That takes
// the filter's reading of every file off the one thread that writes the
// report, at no hand-over between threads but the one there was already.
#pragma once

#include <cstddef>
#include <optional>

#include "host/capture/memory_captures.h"
#include "host/road/scan_road.h"

namespace velmir::host {

// A finished scan, as the filter's run_program would have been given it.
struct scanned_capture {
  memory_captures::bytes bytes;
  scan_road::outcome outcome;
};

class worker_runs {
 public:
  virtual ~worker_runs() = default;
  // Whether the workers run the filter on every file they can, asked for
  // by the user, not only while the host's thread falls behind them.
  virtual bool on_every_file() const = 0;
  // Whether worker number `worker` has what it needs to run the filter.
  virtual bool ready(int worker) const = 0;
  // Tries to get that on the worker's own thread, while it holds no file:
  // it may take long, and the host's thread must not wait for it. A worker
  // not ready after it may try again.
  virtual void prepare(int worker) = 0;
  // Runs the filter for source number `index` on a ready worker with its
  // capture, on the worker's own thread. Gives how many bytes the results
  // keep until the host's thread takes them, or nullopt when it could not:
  // the host's thread then runs it as it would have.
  virtual std::optional<std::size_t> run(std::size_t index, int worker, const scanned_capture& capture) = 0;
};

}  // namespace velmir::host
