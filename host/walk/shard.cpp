/*
 * Turns "K/N" text or the two CI values into a checked shard choice, and tells by hash whether a
 * key falls in it. Both ways in parse with number_in and give out only 1 <= index <= count, which
 * in_shard relies on without testing it. Each key is judged alone, so adding or removing a file
 * moves no other to another shard.
 */
#include "host/walk/shard.h"

#include <charconv>
#include <string>

namespace velmir::host {
namespace {

// FNV-1a, 64 bits, then mixed: FNV-1a's low bits depend only on the low
// bits of the bytes, which would split by a power of two poorly.
std::uint64_t stable_hash(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the hash
    // would differ between machines.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
}

// A whole decimal number, digits only.
std::optional<std::uint32_t> number_in(std::string_view text) {
  std::uint32_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit without an error, so only the stop test refuses "3x";
  // 4294967296 overflows and sets error.
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<shard_choice> shard_named(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint32_t> index = number_in(text.substr(0, slash));
  const std::optional<std::uint32_t> count = number_in(text.substr(slash + 1));
  // A count of 0 fails here too, since no index from 1 is within it.
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return shard_choice{*index, *count};
}

result<shard_choice> shard_of_ci(const char* index, const char* total) {
  if (total == nullptr) return host_error("--shard auto needs CI_NODE_TOTAL, as GitLab's jobs have it");
  const std::optional<std::uint32_t> count = number_in(total);
  if (!count || *count < 1)
    return host_error("--shard auto: CI_NODE_TOTAL must be a number from 1, not \"" + std::string(total) + "\"");
  if (index == nullptr) {
    if (*count == 1) return shard_choice{1, 1};
    return host_error("--shard auto: CI_NODE_TOTAL is " + std::string(total) + " but CI_NODE_INDEX is not set");
  }
  const std::optional<std::uint32_t> number = number_in(index);
  if (!number || *number < 1 || *number > *count)
    return host_error("--shard auto: CI_NODE_INDEX must be a number from 1 to CI_NODE_TOTAL (" + std::string(total) +
                      "), not \"" + std::string(index) + "\"");
  return shard_choice{*number, *count};
}

bool in_shard(std::string_view key, shard_choice shard) {
  // Remainders run from 0: shard 3/4 takes the keys whose hash leaves 2.
  return stable_hash(key) % shard.count == shard.index - 1;
}

}  // namespace velmir::host
