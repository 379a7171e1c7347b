// The hit gate of one run as the command line asks for it: the suppressions
// always, the baseline of --baseline or --write-baseline, and at the end
// the stale entries, the baseline written and the summary line.
#pragma once

#include <future>
#include <memory>

#include "host/gate/baseline.h"
#include "host/gate/baseline_check.h"
#include "host/gate/changed_lines.h"
#include "host/options/command_line.h"
#include "host/gate/hit_gate.h"
#include "host/error/host_error.h"

namespace velmir::host {

class run_gate {
 public:
  // Starts reading the baseline of --baseline, so that a large one reads
  // while the rules load and the walk runs; where no thread can start, it
  // reads in make().
  explicit run_gate(const host_options& options);

  // The gate, once the baseline is read; an error when it cannot be, and
  // then nothing may be checked. changes: with --diff, the lines that are
  // new since its revision.
  result<hit_gate*> make(const changed_lines* changes);

  // Whether a baseline is matched or written, which goes by the files' keys.
  bool matches_baseline() const { return baseline_ != nullptr; }

  // After the last file: counts the stale entries and writes the baseline
  // of --write-baseline, unless the run failed (a file that could not be
  // checked would lose its entries). Only the entries of the files the run
  // checked, or that are gone from where it looked (gone), count and are
  // dropped. Returns whether all of it went well.
  bool finish(bool run_failed, const baseline_check::gone_file_test& gone);

  // The summary line, when --summary or a terminal asks for it.
  void summarize(std::size_t files_checked, std::size_t hits_reported) const;

 private:
  const host_options& options_;
  std::future<result<baseline_entries>> reading_baseline_;
  std::unique_ptr<hit_gate> gate_;
  baseline_check* baseline_ = nullptr;
  bool written_ = false;  // the baseline of --write-baseline
};

}  // namespace velmir::host
