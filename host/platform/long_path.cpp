/*
 * Walks down to the folder with openat, trading each descriptor for the next, so that at most two
 * are open at once and only the last is left to the caller.
 */
#include "host/platform/long_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace velmir::host::platform {

int open_parent_in_pieces(const std::string& path, std::string& name) {
  const std::size_t last_slash = path.find_last_of('/');
  if (last_slash == std::string::npos) {
    errno = ENAMETOOLONG;  // one name alone is too long
    return -1;
  }
  // A path ending in a slash, "a/b/", gives the folder "a/b" and the name ".".
  name = last_slash + 1 < path.size() ? path.substr(last_slash + 1) : ".";
  const std::string_view folder(path.data(), last_slash == 0 ? 1 : last_slash);
  int at = AT_FDCWD;
  std::size_t begin = 0;
  while (begin < folder.size()) {
    std::size_t end = folder.size();
    if (end - begin >= PATH_MAX) {
      // The piece ends at the last slash that leaves it at most PATH_MAX - 1 bytes, with room for
      // the closing null.
      end = folder.rfind('/', begin + PATH_MAX - 1);
      if (end == std::string_view::npos || end <= begin) {
        errno = ENAMETOOLONG;
        end = std::string_view::npos;
      }
    }
    int next = -1;
    if (end != std::string_view::npos)
      next = ::openat(at, std::string(folder.substr(begin, end - begin)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Kept because close may change errno.
    const int error = errno;
    if (at != AT_FDCWD) ::close(at);
    if (next < 0) {
      errno = error;
      return -1;
    }
    at = next;
    // A piece after the first is relative: the slashes between go.
    for (begin = end; begin < folder.size() && folder[begin] == '/';) ++begin;
  }
  return at;
}

}  // namespace velmir::host::platform
