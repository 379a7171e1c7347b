#include "scanner/engines/engine_choice.h"

#include <string_view>
#include <unordered_set>

#include "scanner/engines/hash_matcher.h"
#if VELMIR_HAVE_VECTORSCAN
#include "scanner/engines/vectorscan_matcher.h"
#endif

namespace velmir {

namespace {

// Measured with bench/ on C sources: the hash engine costs nothing to
// build; Vectorscan's database costs about a millisecond plus 30
// microseconds per name, and then scans faster by some 0.3 ns a byte, but
// only up to some 1500 names: beyond that its scan is no faster at all.
constexpr std::size_t vectorscan_most_names = 1500;
constexpr double build_seconds_fixed = 1e-3;
constexpr double build_seconds_per_name = 30e-6;
constexpr double seconds_saved_per_byte = 0.3e-9;

bool wins_build_back(std::size_t names, std::size_t source_size) {
  double build = build_seconds_fixed + build_seconds_per_name * static_cast<double>(names);
  return static_cast<double>(source_size) * seconds_saved_per_byte > build;
}

// The database holds each name once, however many entries share it.
std::size_t distinct_names(const rule_table& table) {
  std::unordered_set<std::string_view> names;
  names.reserve(table.size());
  for (const rule_entry& entry : table) names.insert(entry.name);
  return names.size();
}

bool worth_compiling(const rule_table& table, std::size_t source_size) {
  if (!VELMIR_HAVE_VECTORSCAN) return false;
  // Most sources are too small to win back even one name: they need no count.
  if (!wins_build_back(1, source_size)) return false;
  const std::size_t names = distinct_names(table);
  return names <= vectorscan_most_names && wins_build_back(names, source_size);
}

}  // namespace

engine_kind engine_for(const rule_table& table, std::size_t source_size) {
  return worth_compiling(table, source_size) ? engine_kind::vectorscan : engine_kind::hash;
}

std::unique_ptr<matcher> build_engine(engine_kind kind, const rule_table& table) {
#if VELMIR_HAVE_VECTORSCAN
  if (kind == engine_kind::vectorscan) return vectorscan_matcher::build(table);
#else
  if (kind == engine_kind::vectorscan) return nullptr;
#endif
  return std::make_unique<hash_matcher>(table);
}

}  // namespace velmir
