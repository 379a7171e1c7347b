// A build of the scanner for the fault tests: the system calls and memory
// allocations of a run are counted, and the one named by VELMIR_FAULT (such
// as "read:2", the second read) fails. VELMIR_FAULT_COUNTS names a file that
// receives the counts when the run ends. This binary is never shipped.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unistd.h>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif

#include "scanner/input/system_io.h"

namespace {

enum call_kind { open_call, read_call, write_call, close_call, alloc_call, kind_count };
constexpr const char* kind_names[kind_count] = {"open", "read", "write", "close", "alloc"};

struct fault_plan {
  int kind = -1;
  long at = 0;
  long counts[kind_count] = {};

  fault_plan() {
    const char* fault = std::getenv("VELMIR_FAULT");
    if (!fault) return;
    std::string_view spec(fault);
    std::size_t colon = spec.find(':');
    for (int k = 0; k < kind_count; ++k) {
      if (spec.substr(0, colon) == kind_names[k]) kind = k;
    }
    at = std::atol(fault + colon + 1);
  }

  ~fault_plan() {
    const char* path = std::getenv("VELMIR_FAULT_COUNTS");
    if (!path) return;
    if (FILE* out = std::fopen(path, "w")) {
      for (int k = 0; k < kind_count; ++k) std::fprintf(out, "%s %ld\n", kind_names[k], counts[k]);
      std::fclose(out);
    }
  }

  // Counts the call and tells whether it is the one to fail.
  bool fails(call_kind call) { return ++counts[call] == at && kind == call; }
};

fault_plan& plan() {
  static fault_plan instance;
  return instance;
}

}  // namespace

namespace velmir::system_io {

int open_file(const char* path, int flags) {
  if (plan().fails(open_call)) return errno = EACCES, -1;
  return ::open(path, flags);
}

ssize_t read_file(int fd, void* buffer, std::size_t bytes) {
  if (plan().fails(read_call)) return errno = EIO, -1;
  return ::read(fd, buffer, bytes);
}

ssize_t read_file_at(int fd, void* buffer, std::size_t bytes, std::size_t offset) {
  if (plan().fails(read_call)) return errno = EIO, -1;
#ifdef _WIN32
  // The C runtime has no pread; this scanner reads by position only in a
  // split scan, on one thread here.
  if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  return ::read(fd, buffer, static_cast<unsigned int>(bytes));
#else
  return ::pread(fd, buffer, bytes, static_cast<off_t>(offset));
#endif
}

ssize_t write_file(int fd, const void* bytes, std::size_t count) {
  if (plan().fails(write_call)) return errno = ENOSPC, -1;
  return ::write(fd, bytes, count);
}

int close_file(int fd) {
  bool fail = plan().fails(close_call);
  int result = ::close(fd);
  if (fail) return errno = EIO, -1;
  return result;
}

}  // namespace velmir::system_io

void* operator new(std::size_t size) {
  if (plan().fails(alloc_call)) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
