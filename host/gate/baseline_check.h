// The hit gate's check against a baseline, and the baseline that the run
// leaves to be written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/gate/baseline.h"
#include "host/gate/hit_gate.h"

namespace velmir::host {

class baseline_check final : public hit_check {
 public:
  // accepted: the entries of --baseline; a hit they hold is held back, up
  // to each entry's count. Without them every hit is taken into the
  // baseline to be written, and held back too.
  explicit baseline_check(std::optional<baseline_entries> accepted)
      : recording_(!accepted), entries_(accepted ? std::move(*accepted) : baseline_entries{}) {}
  hold_reason reason() const override { return hold_reason::baseline; }
  // Whether it takes every hit into a new baseline, with none accepted.
  bool records() const { return recording_; }
  result<bool> holds_back(const gated_hit& hit) override;

  // How many accepted hits did not occur.
  std::int64_t unmatched() const;
  // The baseline of this run: the accepted entries lowered to what matched
  // (those that matched nothing left out), or every hit seen.
  baseline_entries to_write() const;

 private:
  path_entries& entries_of(std::string_view key);

  bool recording_;
  baseline_entries entries_;
  std::string key_;  // the file of the last hit, and its entries
  path_entries* file_ = nullptr;
};

}  // namespace velmir::host
