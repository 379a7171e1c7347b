#include "scanner/engines/engine_set.h"

#include <algorithm>

namespace velmir {

// Without a word of what is to come, a run that has scanned some bytes is
// taken to scan as many again: the database is built once it would have
// paid for itself so far, which never costs more than twice the best choice.
const matcher* engine_set::for_source(std::size_t source_size) const {
  if (table_.empty()) return nullptr;
  const std::size_t run_bytes = scanned_bytes_.fetch_add(source_size, std::memory_order_relaxed) + source_size;
  if (choice_.vectorscan_wins_build(std::max(run_bytes, expected_bytes_.load(std::memory_order_relaxed)))) {
    // A source that wins the build back alone waits for it; the others take
    // the hash engine while another thread builds.
    if (const matcher* compiled = built(engine_kind::vectorscan, choice_.vectorscan_wins_build(source_size)))
      return compiled;
  }
  return built(engine_kind::hash, true);
}

// One lock per engine: small sources need not wait for a large one's build.
const matcher* engine_set::built(engine_kind kind, bool wait) const {
  slot& wanted = slots_[static_cast<std::size_t>(kind)];
  if (wanted.tried.load(std::memory_order_acquire)) return wanted.engine.get();
  std::unique_lock lock(wanted.building, std::defer_lock);
  if (wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return nullptr;
  }
  if (!wanted.tried.load(std::memory_order_relaxed)) {
    wanted.engine = build_engine(kind, table_);
    wanted.tried.store(true, std::memory_order_release);
  }
  return wanted.engine.get();
}

}  // namespace velmir
