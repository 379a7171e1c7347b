/*
 * Reads a file block by block through one buffer until the needle may be there or the file ends.
 */
#include "host/walk/allow_probe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/platform/file_access.h"

namespace velmir::host {

result<bool> file_may_hold(int fd, std::string_view needle, const std::string& path) {
  constexpr std::size_t buffer_size = 64 << 10;
  constexpr char carriage_return = 13;
  std::vector<char> buffer(buffer_size);
  std::size_t kept = 0;  // the end of the bytes before, where a needle may begin
  for (std::int64_t offset = 0;;) {
    const ssize_t got = platform::read_at(fd, buffer.data() + kept, buffer.size() - kept, offset);
    if (got < 0) return errno_error("cannot read " + path);
    if (got == 0) return false;
    offset += got;
    const std::size_t size = kept + static_cast<std::size_t>(got);
    // A carriage return also gives true, so only false is a definite answer.
    if (std::string_view(buffer.data(), size).find(needle) != std::string_view::npos ||
        std::memchr(buffer.data() + kept, carriage_return, static_cast<std::size_t>(got)) != nullptr)
      return true;
    // Keeps one byte less than the needle, 6 for one of 7, so that a needle split between two
    // reads is still found.
    kept = std::min(needle.size() - 1, size);
    std::memmove(buffer.data(), buffer.data() + size - kept, kept);
  }
}

}  // namespace velmir::host
