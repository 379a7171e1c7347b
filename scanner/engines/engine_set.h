// The engines of one rule table, each built at the first scan that needs it
// and then shared by every later scan, from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "scanner/engines/engine_choice.h"
#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

class engine_set {
 public:
  // `table` must outlive the set.
  explicit engine_set(const rule_table& table) : table_(table) {}
  engine_set(const engine_set&) = delete;
  engine_set& operator=(const engine_set&) = delete;

  const rule_table& table() const { return table_; }

  // The engine for a source of `source_size` bytes; null when there is
  // nothing to search for. Throws std::bad_alloc when memory runs out during
  // a build, which a later call tries again.
  const matcher* for_source(std::size_t source_size) const;

 private:
  // The engine once tried: null when it cannot be built.
  struct slot {
    std::mutex building;
    std::optional<std::unique_ptr<matcher>> engine;
  };

  const matcher* built(engine_kind kind) const;

  const rule_table& table_;
  mutable std::array<slot, 2> slots_;  // by engine_kind
};

}  // namespace velmir
