#include "scanner/engines/engine_set.h"

namespace velmir {

const matcher* engine_set::for_source(std::size_t source_size) const {
  if (table_.empty()) return nullptr;
  if (engine_for(table_, source_size) == engine_kind::vectorscan) {
    if (const matcher* compiled = built(engine_kind::vectorscan)) return compiled;
  }
  return built(engine_kind::hash);
}

// One lock per engine: small sources need not wait for a large one's build.
const matcher* engine_set::built(engine_kind kind) const {
  slot& wanted = slots_[static_cast<std::size_t>(kind)];
  std::lock_guard lock(wanted.building);
  if (!wanted.engine) wanted.engine = build_engine(kind, table_);
  return wanted.engine->get();
}

}  // namespace velmir
