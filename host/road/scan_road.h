// host/road/: the second stage, which has each source scanned: by a spawned
// scanner program per file or by the scanner library in this process, ahead
// of the filter and handed over in input order; also the rule file's check
// before a run.
//
// How the host has each source file scanned for the filter's run_program:
// by a scanner program per file (spawned_road) or by velmir's own scanner
// in this process (in_process_road). Either runs scans ahead of the filter
// and hands one capture over at a time, in input order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

class scan_road {
 public:
  virtual ~scan_road() = default;

  class later_end;
  struct outcome {
    int16_t status;       // the scanner's exit status; negative when it never ran
    host_status problem;  // what went wrong, for the host to report
    bool could_not_start; // no scanner will start: the host stops after this run
    // Set where the capture was handed over while its scan goes on: the
    // status is then 0 and the problem none, and later tells them once the
    // filter has read the capture.
    std::shared_ptr<later_end> later = nullptr;
  };
  class later_end {
   public:
    virtual ~later_end() = default;
    // Lets go of what the filter has not read and waits for the scan's end.
    virtual outcome wait() = 0;
  };

  // Whether source number `index` is left out, with no run for it: a file
  // that its scan found to be a velmir baseline, or a walked one binary (a
  // road whose walk tested the files has none). Asked before the file's
  // run, in the same order.
  virtual bool skips(std::size_t /*index*/) { return false; }
  // Whether source number `index` is known to be a regular file whose bytes
  // hold no suppression marker and no byte 13, so that the hit gate need
  // not read it again. Asked after skips(index), before the file's run.
  virtual bool holds_no_marker(std::size_t /*index*/) const { return false; }
  // Waits for the scan of source number `index` and places its capture at
  // output_path. Each index is asked for once, in increasing order; one
  // past the sources is an error.
  outcome run_into(std::size_t index, const std::string& output_path) {
    if (index >= source_count_)
      return {-1,
              host_error("the scanner was asked for file number " + std::to_string(index) + " of only " +
                         std::to_string(source_count_)),
              false};
    return scan_into(index, output_path);
  }

 protected:
  explicit scan_road(std::size_t source_count) : source_count_(source_count) {}
  // run_into for an index known to name a source.
  virtual outcome scan_into(std::size_t index, const std::string& output_path) = 0;
  // The outcome of a second ask for the same source.
  static outcome asked_twice(const std::string& source) {
    return {-1, host_error("the scanner was asked twice for " + source), false};
  }

 private:
  const std::size_t source_count_;
};

}  // namespace velmir::host
