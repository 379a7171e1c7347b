// A descriptor that becomes readable, for every thread that polls it, once
// hung up: how a road ends the scans that wait for a FIFO's writer.
#pragma once

namespace velmir::host {

class stop_signal {
 public:
  stop_signal();
  ~stop_signal();
  stop_signal(const stop_signal&) = delete;
  stop_signal& operator=(const stop_signal&) = delete;

  // -1 when no descriptor was free: then nothing can be stopped so.
  int read_end() const { return read_end_; }
  void hang_up();

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

}  // namespace velmir::host
