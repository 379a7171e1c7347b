// The hit gate's check against a baseline, and the baseline that the run
// leaves to be written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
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

  host_status file_done(std::string_view path, std::string_view key) override;

  // Whether the run spoke for the file of key, though it checked no such
  // file: one gone from a folder the run walked.
  using gone_file_test = std::function<bool(std::string_view key)>;

  // How many accepted hits of the files the run spoke for did not occur.
  std::int64_t unmatched(const gone_file_test& gone) const;
  // The baseline of this run: the accepted entries of the files the run
  // spoke for lowered to what matched (those that matched nothing left
  // out), the others as they were; or every hit seen.
  baseline_entries to_write(const gone_file_test& gone) const;

 private:
  path_entries& entries_of(std::string_view key);
  bool spoken_for(std::string_view key, const gone_file_test& gone) const;

  bool recording_;
  baseline_entries entries_;
  std::set<std::string, std::less<>> checked_;  // the keys of the files checked that have entries
  std::string key_;  // the file of the last hit, and its entries
  path_entries* file_ = nullptr;
};

}  // namespace velmir::host
