/*
 * The POSIX side of the host's file access: thin wrappers around system calls that report failure
 * as an error code, a negative descriptor or an empty optional. Looking at a file and opening it
 * to read first try the plain path, and go through open_parent_in_pieces only when the system
 * calls the path too long. Calls that clean up after a failure save errno first, since closing a
 * descriptor may change it. The path helpers further down work on text alone, with "/" as the one
 * separator.
 */
#include "host/platform/file_access.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/scanner_name.h"
#include "host/platform/long_path.h"

namespace velmir::host::platform {
namespace {

// Call it straight after the call that failed, before anything else can set errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// A link shows up only when the status was taken without following links.
file_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return file_kind::regular;
  if (S_ISDIR(mode)) return file_kind::folder;
  if (S_ISLNK(mode)) return file_kind::link;
  return file_kind::other;
}

// The hint is the inode, which readdir gives too.
file_facts facts_of(const struct stat& status) {
  return {kind_of(status.st_mode),
          {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
           static_cast<std::uint64_t>(status.st_ino)},
          static_cast<std::uint64_t>(status.st_size)};
}

}  // namespace

// facts is written only on success.
std::error_code look_at(const std::string& path, links how, file_facts& facts) {
  struct stat status;
  int done = how == links::followed ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (done != 0 && errno == ENAMETOOLONG) {
    std::string name;
    const int folder = open_parent_in_pieces(path, name);
    if (folder < 0) return last_error();
    done = ::fstatat(folder, name.c_str(), &status, how == links::followed ? 0 : AT_SYMLINK_NOFOLLOW);
    // Taken before close, which may overwrite errno.
    const std::error_code error = last_error();
    ::close(folder);
    if (done != 0) return error;
  }
  if (done != 0) return last_error();
  facts = facts_of(status);
  return {};
}

std::error_code look_at_open(int fd, file_facts& facts) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return last_error();
  facts = facts_of(status);
  return {};
}

int open_to_read(const std::string& path, links how) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (how == links::not_followed ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  std::string name;
  const int folder = open_parent_in_pieces(path, name);
  if (folder < 0) return -1;
  const int opened = ::openat(folder, name.c_str(), flags);
  const int error = errno;
  ::close(folder);
  // The caller reads errno after a failed open, so the value from openat is put back after close.
  errno = error;
  return opened;
}

int open_existing(const std::string& path, access mode) {
  const int flags = mode == access::read ? O_RDONLY : mode == access::write ? O_WRONLY : O_RDWR;
  // Without O_CREAT a missing file is an error, and O_NOFOLLOW refuses a path whose last part is a
  // link.
  return ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
}

int create_private_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Retries when a signal interrupts the read. May give fewer bytes than asked for; 0 is the end of
// the input.
ssize_t read_some(int fd, void* buffer, std::size_t bytes) {
  ssize_t got;
  do got = ::read(fd, buffer, bytes);
  while (got < 0 && errno == EINTR);
  return got;
}

// Reads at the given offset and leaves the descriptor's own position where it was.
ssize_t read_at(int fd, void* buffer, std::size_t bytes, std::int64_t offset) {
  ssize_t got;
  do got = ::pread(fd, buffer, bytes, static_cast<off_t>(offset));
  while (got < 0 && errno == EINTR);
  return got;
}

// May write fewer than count bytes, so a caller with more to write must go on from there.
ssize_t write_some(int fd, const void* bytes, std::size_t count) {
  ssize_t written;
  do written = ::write(fd, bytes, count);
  while (written < 0 && errno == EINTR);
  return written;
}

// Returns once either descriptor has input or is hung up, without saying which; there is no time
// limit.
void wait_for_input(int fd, int stop_fd) {
  pollfd watched[] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
  }
}

int close_file(int fd) { return ::close(fd); }

// mkstemp fills in the name in place, so name must end in XXXXXX and holds the real path
// afterwards.
int create_temporary(std::string& name) { return ::mkstemp(name.data()); }

std::error_code give_mode_of(const std::string& path, int fd) {
  struct stat status;
  mode_t mode;
  if (::stat(path.c_str(), &status) == 0) {
    // Keeps the permission, set-id and sticky bits and drops the file type.
    mode = status.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. With mask 022 a new file
    // gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return ::fchmod(fd, mode) == 0 ? std::error_code() : last_error();
}

// On success the stream owns fd, and fclose closes it; on null fd is still the caller's.
std::FILE* stream_of(int fd) { return ::fdopen(fd, "wb"); }

std::error_code sync_file(int fd) { return ::fsync(fd) == 0 ? std::error_code() : last_error(); }

// A rename or a new name in a folder is sure to outlast a crash only once the folder itself is
// synced.
std::optional<std::string> sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "open the folder: " + last_error().message();
  const bool synced = ::fsync(fd) == 0;
  const std::error_code error = last_error();
  ::close(fd);
  if (!synced) return "sync the folder: " + error.message();
  return std::nullopt;
}

std::error_code remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code remove_folder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code make_folder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 ? std::error_code() : last_error();
}

std::error_code make_alias(const std::string& target, const std::string& alias) {
  return ::symlink(target.c_str(), alias.c_str()) == 0 ? std::error_code() : last_error();
}

// The name is only a label and need not be unique; the file lives in memory and goes when its last
// user closes it.
int anonymous_file() { return ::memfd_create("velmir-rule-check", MFD_CLOEXEC); }

const char* const null_device = "/dev/null";

bool is_runnable(const std::string& path) {
  struct stat status;
  // The execute bit on a folder means it may be searched, so access alone would let folders
  // through.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The new file takes the old one's place in one step, but only within one file system; across two,
// rename fails.
std::error_code replace_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

// Under $TMPDIR, or /tmp where that is unset or empty.
std::error_code make_private_folder(std::string& made, std::string& base) {
  const char* tmpdir = std::getenv("TMPDIR");
  // base is set even when making the folder fails; made is not.
  base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  std::string name = common::private_dir_template(base);
  if (::mkdtemp(name.data()) == nullptr) return last_error();
  made = std::move(name);
  return {};
}

std::optional<std::string> resolved_path(const std::string& path) {
  // realpath allocates the result with malloc, hence free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<std::string> resolved_path_in(const std::string& resolved_folder, const std::string& name,
                                            const std::string& path) {
  struct stat status;
  // The name of a real folder, not a link, can simply be joined to the resolved parent: /srv/a and
  // "b" give /srv/a/b without walking the whole path again.
  const bool plain_folder = !name.empty() && name != "." && name != ".." &&
                            ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  std::string resolved = joined(resolved_folder, name);
  // Past PATH_MAX, realpath has its own answer.
  if (!plain_folder || resolved.size() >= PATH_MAX) return resolved_path(path);
  return resolved;
}

std::optional<std::string> current_folder() {
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  if (!folder) return std::nullopt;
  return std::string(folder.get());
}

std::optional<std::string> parent_folder(const std::string& absolute) {
  if (absolute == "/") return std::nullopt;
  const std::size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/usr/lib" gives "/usr"; "/usr" has its slash at 0 and keeps it, giving "/".
  return absolute.substr(0, slash == 0 ? 1 : slash);
}

bool is_separator(char byte) { return byte == '/'; }

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

bool is_drive(std::string_view) { return false; }

std::string joined(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

std::size_t last_separator(const std::string& path) { return path.rfind('/'); }

std::string with_slashes(std::string path) { return path; }

std::string with_native_separators(std::string relative) { return relative; }

// Orders whole paths by byte value, independent of the locale.
void sort_in_walk_order(std::vector<std::string>& paths) { std::sort(paths.begin(), paths.end()); }

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

// Counts the cores this process may run on, which can be fewer than the machine has; 1 when that
// cannot be told.
int usable_cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

std::string open_file_limit_note() {
  rlimit limit{};
  // rlim_cur is the soft limit, the one that makes an open fail.
  const bool known = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  return " (the limit" + (known ? " of " + std::to_string(limit.rlim_cur) : std::string()) +
         " open files, ulimit -n, is too low)";
}

}  // namespace velmir::host::platform
