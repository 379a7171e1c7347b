// Preloaded into velmir-host by the fault tests, never shipped: counts the
// host's allocations through operator new and makes the one that
// VELMIR_HOST_ALLOC_FAULT names fail with std::bad_alloc.
// VELMIR_HOST_ALLOC_COUNTS names a file that receives the count when the
// host ends. The shim takes itself out of the environment as it loads, so
// the scanners that the host starts run untouched.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

long failing_at = 0;
long allocations = 0;
const char* counts_path = nullptr;

__attribute__((constructor)) void read_fault_plan() {
  if (const char* fault = std::getenv("VELMIR_HOST_ALLOC_FAULT")) failing_at = std::atol(fault);
  counts_path = std::getenv("VELMIR_HOST_ALLOC_COUNTS");
  unsetenv("LD_PRELOAD");
  unsetenv("VELMIR_HOST_ALLOC_FAULT");
}

__attribute__((destructor)) void write_count() {
  if (counts_path == nullptr) return;
  if (std::FILE* out = std::fopen(counts_path, "w")) {
    std::fprintf(out, "%ld\n", allocations);
    std::fclose(out);
  }
}

void* allocate(std::size_t size) {
  if (++allocations == failing_at) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
