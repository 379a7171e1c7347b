// operator new for a test program that makes one allocation fail on demand.
// Only the test's own thread allocates while it counts.
#pragma once

struct allocation_count {
  bool counting = false;
  long seen = 0;
  long fail_at = 0;  // 0: none fails
};

extern allocation_count allocation_faults;
