/*
 * Replaces the global operator new and delete, so that allocation number fail_at throws
 * std::bad_alloc while counting is on.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

allocation_count allocation_faults;

void* operator new(std::size_t size) {
  if (allocation_faults.counting && ++allocation_faults.seen == allocation_faults.fail_at) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for a failure.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
