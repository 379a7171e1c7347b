// The hit gate's check of inline suppressions (see allow_marker.h), and the
// report of the markers that held nothing back.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "host/gate/hit_gate.h"

namespace velmir::host {

class allow_check final : public hit_check {
 public:
  // warn_unused, when given, is called once per marker that held nothing
  // back in a file, with a line "PATH:LINE:COLUMN: warning: ...", after the
  // file's run; it costs one more reading of every file.
  explicit allow_check(std::function<void(const std::string&)> warn_unused = {})
      : warn_unused_(std::move(warn_unused)) {}
  hold_reason reason() const override { return hold_reason::suppression; }
  result<bool> holds_back(const gated_hit& hit) override;
  host_status file_done(std::string_view path, std::string_view key) override;

 private:
  std::function<void(const std::string&)> warn_unused_;
  std::set<std::pair<std::int64_t, std::int64_t>> used_;  // line and column of markers that held a hit
};

}  // namespace velmir::host
