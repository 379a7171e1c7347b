#include "scanner/engines/engine_choice.h"

#include <string_view>
#include <unordered_set>

#include "scanner/engines/hash_matcher.h"
#if VELMIR_HAVE_VECTORSCAN
#include "scanner/engines/vectorscan_matcher.h"
#endif

namespace velmir {

namespace {

// Measured with bench/engine_bench on C sources: the hash engine costs
// nothing to build; Vectorscan's database costs about a millisecond plus 20
// microseconds per name. It then scans some 0.2 ns a byte faster, on small
// sources as on large ones, but only up to some 1000 names: beyond, the hash
// engine is the faster.
constexpr std::size_t vectorscan_most_names = 1000;
constexpr double build_seconds_fixed = 1e-3;
constexpr double build_seconds_per_name = 20e-6;
constexpr double seconds_saved_per_byte = 0.2e-9;

bool saves_more_than_build(std::size_t names, std::size_t run_bytes) {
  const double build = build_seconds_fixed + build_seconds_per_name * static_cast<double>(names);
  return static_cast<double>(run_bytes) * seconds_saved_per_byte > build;
}

}  // namespace

std::size_t engine_choice::names() const {
  std::call_once(counting_, [this] {
    std::unordered_set<std::string_view> distinct;
    distinct.reserve(table_.size());
    for (const rule_entry& entry : table_) distinct.insert(entry.name);
    names_ = distinct.size();
  });
  return names_;
}

bool engine_choice::vectorscan_scans_faster() const {
  return VELMIR_HAVE_VECTORSCAN && names() <= vectorscan_most_names;
}

bool engine_choice::vectorscan_wins_build(std::size_t run_bytes) const {
  // Most runs are too small to win back even a database of one name: they
  // need no count.
  if (!VELMIR_HAVE_VECTORSCAN || !saves_more_than_build(1, run_bytes)) return false;
  return vectorscan_scans_faster() && saves_more_than_build(names(), run_bytes);
}

engine_kind engine_for(const rule_table& table, std::size_t source_size) {
  return engine_choice(table).vectorscan_wins_build(source_size) ? engine_kind::vectorscan : engine_kind::hash;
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
