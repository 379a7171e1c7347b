// operator new for a test program that makes one allocation fail on demand.
// The threads of a split scan allocate while it counts: the count is atomic.
#pragma once

#include <atomic>

struct allocation_count {
  std::atomic<bool> counting = false;  // set after fail_at, cleared before it changes
  std::atomic<long> seen = 0;
  long fail_at = 0;  // 0: none fails
};

extern allocation_count allocation_faults;
