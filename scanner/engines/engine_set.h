// The engines of one rule table, each built at the first scan that needs it
// and then shared by every later scan, from any thread. A database that is
// slow to build but fast to scan is built once the run's bytes in all win
// it back, whether one large source or many small ones.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "scanner/engines/engine_choice.h"
#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

class engine_set {
 public:
  // `table` must outlive the set.
  explicit engine_set(const rule_table& table) : table_(table), choice_(table) {}
  engine_set(const engine_set&) = delete;
  engine_set& operator=(const engine_set&) = delete;

  const rule_table& table() const { return table_; }

  // Adds `bytes` to those the run's scans are expected to read in all.
  void expect_bytes(std::size_t bytes) const { expected_bytes_.fetch_add(bytes, std::memory_order_relaxed); }

  // The engine for a source of `source_size` bytes; null when there is
  // nothing to search for. Throws std::bad_alloc when memory runs out during
  // a build, which a later call tries again.
  const matcher* for_source(std::size_t source_size) const;

 private:
  // The engine once tried: null when it cannot be built.
  struct slot {
    std::mutex building;
    std::atomic<bool> tried{false};
    std::unique_ptr<matcher> engine;  // set, under `building`, before `tried`
  };

  // Null when `wait` is false and another thread is building it.
  const matcher* built(engine_kind kind, bool wait) const;

  const rule_table& table_;
  const engine_choice choice_;
  // The bytes of the run's scans so far, and those it was told to expect.
  mutable std::atomic<std::size_t> scanned_bytes_{0};
  mutable std::atomic<std::size_t> expected_bytes_{0};
  mutable std::array<slot, 2> slots_;  // by engine_kind
};

}  // namespace velmir
