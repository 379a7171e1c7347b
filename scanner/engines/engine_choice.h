// Picks the matcher that suits the work; every matcher gives the same hits.
#pragma once

#include <cstddef>
#include <memory>

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

enum class engine_kind { hash, vectorscan };

// What the choice weighs of one rule table, counted once.
class engine_choice {
 public:
  explicit engine_choice(const rule_table& table);

  // Whether the Vectorscan database is worth its build for a run whose
  // scans read `run_bytes` in all.
  bool vectorscan_wins_build(std::size_t run_bytes) const;
  // Whether, once built, Vectorscan scans faster than the hash engine, on
  // sources of any size.
  bool vectorscan_scans_faster() const;

 private:
  std::size_t names_;  // distinct: the database holds each name once
};

// The engine for a run of one source of `source_size` bytes.
engine_kind engine_for(const rule_table& table, std::size_t source_size);

// Null when the library cannot serve this machine or table, or was left
// out of the build (VELMIR_HAVE_VECTORSCAN is 0).
std::unique_ptr<matcher> build_engine(engine_kind kind, const rule_table& table);

}  // namespace velmir
