/*
 * Copies bytes into an anonymous file and reads the whole file back through its descriptor. The
 * path names this process's own entry for that descriptor, so it works only while the object
 * lives.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_check.h"

namespace velmir_fuzz {

// The path is built from fd_, which must therefore stay declared before path_.
memory_file::memory_file(std::string_view bytes)
    : fd_(memfd_create("velmir-fuzz", MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_)) {
  check(fd_ >= 0, "memfd_create works");
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop goes on with the rest.
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    check(written > 0, "a memory file takes its bytes");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

memory_file::~memory_file() { ::close(fd_); }

std::string memory_file::contents() const {
  struct stat info {};
  check(::fstat(fd_, &info) == 0, "fstat of a memory file works");
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread leaves the descriptor's own offset alone, so reading does not disturb later writes.
    ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    check(got > 0, "a memory file reads back");
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace velmir_fuzz
