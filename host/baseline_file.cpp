#include "host/baseline_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/interrupt_guard.h"

namespace velmir::host {
namespace {

host_status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return host_error(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// What a new file would get; an existing baseline keeps its own.
mode_t mode_for(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Syncs the folder, so that the rename itself reaches the disk.
host_status sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_error("open the folder");
  const bool synced = ::fsync(fd) == 0;
  const int number = errno;
  ::close(fd);
  if (!synced) return errno_error("sync the folder", number);
  return std::nullopt;
}

// Fills the temporary file fd, named temporary, that is to replace path.
host_status fill(int fd, const std::string& temporary, const std::string& path, std::string_view text) {
  if (::fchmod(fd, mode_for(path)) != 0) return errno_error("set the mode of " + temporary);
  if (host_status why = write_all(fd, text)) return host_error("cannot write " + temporary + ": " + why->message());
  if (::fsync(fd) != 0) return errno_error("sync " + temporary);
  return std::nullopt;
}

// Only a regular file: a pipe would wait for a writer, and a device such as
// /dev/zero never ends.
result<int> open_regular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno_error("cannot read the baseline " + path);
  struct stat status;
  std::optional<host_error> why;
  if (::fstat(fd, &status) != 0) why = errno_error("cannot read the baseline " + path);
  else if (!S_ISREG(status.st_mode)) why = host_error("cannot read the baseline " + path + ": not a regular file");
  else if (::fcntl(fd, F_SETFL, 0) != 0) why = errno_error("cannot read the baseline " + path);
  if (why) {
    ::close(fd);
    return *why;
  }
  return fd;
}

// The file that path names: a link is written through, so that it stays a
// link. Anything but a regular file is refused, as the rename would put a
// file in the place of a device such as /dev/full, or of a pipe.
result<std::string> file_to_replace(const std::string& path) {
  std::string target = path;
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code error;
    target = std::filesystem::weakly_canonical(path, error).string();
    if (error) return host_error("cannot write the baseline " + path + ": cannot follow its link: " + error.message());
  }
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return host_error("cannot write the baseline " + path + ": not a regular file");
  return target;
}

}  // namespace

result<baseline_entries> read_baseline(const std::string& path) {
  const result<int> opened = open_regular(path);
  if (!opened.ok()) return opened.error();
  const int fd = opened.value();
  std::string text;
  std::vector<char> chunk(64 << 10);
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const host_error why = errno_error("cannot read the baseline " + path);
      ::close(fd);
      return why;
    }
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return parse_baseline(text, path);
}

host_status baseline_writing_problem(const std::string&) { return std::nullopt; }

host_status write_baseline(const std::string& named, const baseline_entries& entries) {
  const result<std::string> target = file_to_replace(named);
  if (!target.ok()) return target.error();
  const std::string& path = target.value();
  const std::string text = format_baseline(entries);
  std::string temporary = path + ".tmp-XXXXXX";
  int fd;
  {
    // An interrupt while the file is written removes it.
    auto lock = interrupt_guard::hold();
    fd = ::mkstemp(temporary.data());
    if (fd < 0)
      return errno_error("cannot write the baseline " + path + ": cannot make a temporary file in " + folder_of(path));
    interrupt_guard::watch_file(temporary);
  }
  host_status why = fill(fd, temporary, path, text);
  if (::close(fd) != 0 && !why) why = errno_error("close " + temporary);
  if (!why && ::rename(temporary.c_str(), path.c_str()) != 0) why = errno_error("rename " + temporary);
  {
    auto lock = interrupt_guard::hold();
    if (why) ::unlink(temporary.c_str());
    interrupt_guard::forget_file();
  }
  if (why) return host_error("cannot write the baseline " + path + ": " + why->message());
  if (host_status synced = sync_folder(folder_of(path)))
    return host_error("the baseline " + path + " was written, but cannot " + synced->message());
  return std::nullopt;
}

}  // namespace velmir::host
