/*
 * Matches hits against the accepted entries by path, rule and line hash, or gathers every hit into
 * new entries when none were given. holds_back counts in matched as hits arrive, and file_done
 * notes the files checked. unmatched and to_write draw on both, so they are for the end of the
 * run.
 */
#include "host/gate/baseline_check.h"

#include <limits>

namespace velmir::host {

path_entries& baseline_check::entries_of(std::string_view key) {
  // Hits of the same file in a row share one lookup. The pointer stays good because nothing is
  // erased from entries_ and a std::map does not move its elements.
  if (file_ == nullptr || key != key_) {
    key_ = key;
    auto found = entries_.find(key);
    if (found == entries_.end()) found = entries_.emplace(std::string(key), path_entries{}).first;
    file_ = &found->second;
  }
  return *file_;
}

result<bool> baseline_check::holds_back(const gated_hit& hit) {
  const result<const hit_lines*> lines = hit.lines();
  if (!lines.ok()) return lines.error();
  if (lines.value() == nullptr) return false;
  const posted_message& message = hit.message();
  path_entries& entries = entries_of(hit.key());
  const rule_and_hash key{hit.rule(), lines.value()->line.hash};
  auto found = entries.find(key);
  if (recording_) {
    // Only the first hit of a key sets the place first seen; later ones raise just the counts.
    if (found == entries.end())
      found = entries.emplace(std::pair{std::string(key.first), key.second}, baseline_entry{0, message.line, message.column})
                  .first;
    ++found->second.count;
    ++found->second.matched;
    return true;
  }
  // With a count of 2, two hits are held back and the third is reported, so matched never goes
  // past count.
  if (found == entries.end() || found->second.matched == found->second.count) return false;
  ++found->second.matched;
  return true;
}

// Only a file with entries needs remembering, so that a large tree costs nothing.
host_status baseline_check::file_done(std::string_view /*path*/, std::string_view key) {
  if (!recording_ && entries_.find(key) != entries_.end()) checked_.emplace(key);
  return std::nullopt;
}

bool baseline_check::spoken_for(std::string_view key, const gone_file_test& gone) const {
  return checked_.contains(key) || gone(key);
}

std::int64_t baseline_check::unmatched(const gone_file_test& gone) const {
  // Each count may be as large as the type holds: the sum stops there
  // rather than wrapping to a number below 0.
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  std::int64_t total = 0;
  for (const auto& [path, of_path] : entries_) {
    if (!spoken_for(path, gone)) continue;
    for (const auto& [key, entry] : of_path) {
      const std::int64_t left = entry.count - entry.matched;
      // Compared by subtraction, since total + left could itself overflow: with total at most - 3
      // and left 5, the sum stops at most.
      total = left > most - total ? most : total + left;
    }
  }
  return total;
}

baseline_entries baseline_check::to_write(const gone_file_test& gone) const {
  baseline_entries written;
  for (const auto& [path, of_path] : entries_) {
    // A partial run (a shard, a subfolder) keeps the others' entries.
    if (!recording_ && !spoken_for(path, gone)) {
      written.emplace_hint(written.end(), path, of_path);
      continue;
    }
    path_entries kept;
    // An accepted count of 5 of which 3 matched is written as 3, and an entry that matched nothing
    // is dropped. While recording, the two counts rise together, so every entry is kept whole.
    for (const auto& [key, entry] : of_path)
      if (entry.matched > 0) kept.emplace_hint(kept.end(), key, baseline_entry{entry.matched, entry.line, entry.column});
    if (!kept.empty()) written.emplace_hint(written.end(), path, std::move(kept));
  }
  return written;
}

}  // namespace velmir::host
