#include "host/print/line_fingerprint.h"

#include <cstdio>

namespace velmir::host {
namespace {

constexpr std::uint32_t tab = '\t';
constexpr std::uint32_t space = ' ';
constexpr std::uint32_t line_feed = '\n';
constexpr std::uint32_t carriage_return = '\r';
// What the upload step feeds after the last character.
constexpr std::uint32_t end_of_file = 0xFFFF;
constexpr std::uint64_t base = 37;

// base to the power of the window's size, modulo 2^64 as all of the hash.
constexpr std::uint64_t leaving_factor(std::size_t size) {
  std::uint64_t factor = 1;
  for (std::size_t i = 0; i < size; ++i) factor *= base;
  return factor;
}

}  // namespace

fingerprint_hasher::fingerprint_hasher() { line_starts_.fill(-1); }

void fingerprint_hasher::update(std::uint32_t unit) {
  constexpr std::uint64_t leaving = leaving_factor(window_size);
  const std::uint32_t oldest = window_[index_];
  window_[index_] = unit;
  hash_ = base * hash_ + unit - leaving * oldest;
  if (++index_ == window_size) index_ = 0;
}

void fingerprint_hasher::take_hash() {
  known_ = {line_starts_[index_], hash_, counts_.add(hash_)};
  line_starts_[index_] = -1;
}

std::string fingerprint_text(const fingerprinted_line& known) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(known.hash));
  return std::string(hex) + ":" + std::to_string(known.count);
}

namespace {

// Lines alike but for their ends give hashes alike in their low bits: the
// slot comes from the high bits of a multiplied hash.
std::size_t slot_of(std::uint64_t hash, std::size_t slots) {
  return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

std::uint32_t hash_counts::add(std::uint64_t hash) {
  if (hash == 0) return ++zero_count_;
  std::size_t slot = slot_of(hash, keys_.size());
  while (keys_[slot] != 0 && keys_[slot] != hash) slot = (slot + 1) & (keys_.size() - 1);
  if (keys_[slot] == hash) return ++counts_[slot];
  keys_[slot] = hash;
  counts_[slot] = 1;
  // At most half full, so that a probe is short.
  if (++used_ * 2 > keys_.size()) grow();
  return 1;
}

void hash_counts::grow() {
  std::vector<std::uint64_t> keys(keys_.size() * 2);
  std::vector<std::uint32_t> counts(keys.size());
  for (std::size_t old = 0; old < keys_.size(); ++old) {
    if (keys_[old] == 0) continue;
    std::size_t slot = slot_of(keys_[old], keys.size());
    while (keys[slot] != 0) slot = (slot + 1) & (keys.size() - 1);
    keys[slot] = keys_[old];
    counts[slot] = counts_[old];
  }
  keys_ = std::move(keys);
  counts_ = std::move(counts);
}

bool fingerprint_hasher::process(std::uint32_t unit) {
  // Blanks do not count, nor does the LF of a CR LF.
  if (unit == space || unit == tab || (after_cr_ && unit == line_feed)) {
    after_cr_ = false;
    return false;
  }
  after_cr_ = unit == carriage_return;
  if (after_cr_) unit = line_feed;
  // The window has come round to where a line started: 100 characters on.
  const bool known = line_starts_[index_] != -1;
  if (known) take_hash();
  if (at_line_start_) {
    at_line_start_ = false;
    line_starts_[index_] = ++line_;
  }
  if (unit == line_feed) at_line_start_ = true;
  update(unit);
  return known;
}

std::vector<fingerprinted_line> fingerprint_hasher::finish() {
  std::vector<fingerprinted_line> known;
  if (process(end_of_file)) known.push_back(known_);
  for (std::size_t i = 0; i < window_size; ++i) {
    if (line_starts_[index_] != -1) {
      take_hash();
      known.push_back(known_);
    }
    update(0);
  }
  return known;
}

}  // namespace velmir::host
