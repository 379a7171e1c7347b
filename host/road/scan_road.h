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
#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

class scan_road {
 public:
  virtual ~scan_road() = default;

  struct outcome {
    int16_t status;       // the scanner's exit status; negative when it never ran
    host_status problem;  // what went wrong, for the host to report
    bool could_not_start; // no scanner will start: the host stops after this run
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
  // output_path. Each index is asked for once, in increasing order.
  virtual outcome run_into(std::size_t index, const std::string& output_path) = 0;
};

}  // namespace velmir::host
