// The hit gate's first check: a hit that begins inside the quoted names of
// an allow marker on its line is the marker's own words, never a hit of the
// code, so it is dropped before any other check sees it, and counted by none.
#pragma once

#include "host/gate/hit_gate.h"

namespace velmir::host {

class allow_names_check final : public hit_check {
 public:
  hold_reason reason() const override { return hold_reason::marker_name; }
  result<bool> holds_back(const gated_hit& hit) override;
};

}  // namespace velmir::host
