// --shard K/N: the K-th of N parts of the file list, so that parallel CI
// jobs share one tree between them, each file checked in exactly one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmir::host {

struct shard_choice {
  std::uint32_t index = 1;  // K, from 1
  std::uint32_t count = 1;  // N
};

// "K/N" with 1 <= K <= N; nothing for anything else.
std::optional<shard_choice> shard_named(std::string_view text);

// Whether the file of this key (its path relative to the top of the work
// tree, "/" between names) falls in the shard: by a hash of the key that
// is the same on every machine and in every run.
bool in_shard(std::string_view key, shard_choice shard);

}  // namespace velmir::host
