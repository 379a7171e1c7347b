// --shard K/N: the K-th of N parts of the file list, so that parallel CI
// jobs share one tree between them, each file checked in exactly one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/error/host_error.h"

namespace velmir::host {

struct shard_choice {
  std::uint32_t index = 1;  // K, from 1
  std::uint32_t count = 1;  // N
};

// "K/N" with 1 <= K <= N; nothing for anything else.
std::optional<shard_choice> shard_named(std::string_view text);

// --shard auto: the shard that GitLab's parallel jobs name, from the values
// of CI_NODE_INDEX and CI_NODE_TOTAL (null when unset). Both count from 1;
// a job that is not parallel has no CI_NODE_INDEX and a CI_NODE_TOTAL of 1.
result<shard_choice> shard_of_ci(const char* index, const char* total);

// Whether the file of this key (its path relative to the top of the work
// tree, "/" between names) falls in the shard: by a hash of the key that
// is the same on every machine and in every run.
bool in_shard(std::string_view key, shard_choice shard);

}  // namespace velmir::host
