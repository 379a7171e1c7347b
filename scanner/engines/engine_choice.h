// Picks the matcher that suits the work; every matcher gives the same hits.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

enum class engine_kind { hash, vectorscan };

// What the choice weighs of one rule table, counted once, at the first
// question that needs it.
class engine_choice {
 public:
  // `table` must outlive the choice.
  explicit engine_choice(const rule_table& table) : table_(table) {}

  // Whether the Vectorscan database is worth its build for a run whose
  // scans read `run_bytes` in all.
  bool vectorscan_wins_build(std::size_t run_bytes) const;
  // Whether, once built, Vectorscan scans faster than the hash engine, on
  // sources of any size.
  bool vectorscan_scans_faster() const;

 private:
  // Distinct ones: the database holds each name once.
  std::size_t names() const;

  const rule_table& table_;
  mutable std::once_flag counting_;
  mutable std::size_t names_ = 0;
};

// The engine for a run of one source of `source_size` bytes.
engine_kind engine_for(const rule_table& table, std::size_t source_size);

// Null when the library cannot serve this machine or table, or was left
// out of the build (VELMIR_HAVE_VECTORSCAN is 0).
std::unique_ptr<matcher> build_engine(engine_kind kind, const rule_table& table);

}  // namespace velmir
