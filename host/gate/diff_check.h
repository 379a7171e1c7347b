// --diff REV: what git says changed since REV in the work tree of the
// current folder, and the check that lets through only hits on such lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gate/changed_lines.h"
#include "host/gate/hit_gate.h"
#include "host/error/host_error.h"

namespace velmir::host {

struct changes_since {
  std::string root;  // the top folder of the work tree
  changed_lines lines;
};

// The lines that git diff REV adds, and every line of the untracked files
// that are not ignored. An error: the current folder is in no work tree,
// or git does not know base or fails otherwise.
result<changes_since> changes_since_revision(const std::string& base);

// Holds back the hits on lines that are not new since the revision.
class diff_check final : public hit_check {
 public:
  explicit diff_check(const changed_lines& lines) : lines_(lines) {}
  hold_reason reason() const override { return hold_reason::diff; }
  result<bool> holds_back(const gated_hit& hit) override { return !lines_.is_new(hit.key(), hit.message().line); }

 private:
  const changed_lines& lines_;
};

}  // namespace velmir::host
