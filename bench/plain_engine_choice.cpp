// The scanner with its engine choice replaced: always the plain search, so
// the benchmark can set the reference beside the fast engines. This
// file takes the place of the library's engine_choice.cpp.
#include "scanner/engines/engine_choice.h"
#include "scanner/engines/plain_matcher.h"

namespace velmir {

bool engine_choice::vectorscan_wins_build(std::size_t) const { return false; }
bool engine_choice::vectorscan_scans_faster() const { return false; }

engine_kind engine_for(const rule_table&, std::size_t) { return engine_kind::hash; }

std::unique_ptr<matcher> build_engine(engine_kind, const rule_table& table) {
  return std::make_unique<plain_matcher>(table);
}

}  // namespace velmir
