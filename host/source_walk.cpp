#include "host/source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/folder_names.h"

namespace velmir::host {
namespace {

constexpr std::size_t binary_probe_size = 8192;

// A file that cannot be read is kept: the scanner then says so.
bool looks_binary(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char probe[binary_probe_size];
  std::size_t filled = 0;
  while (filled < sizeof probe) {
    const ssize_t got = ::read(fd, probe + filled, sizeof probe - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return std::memchr(probe, 0, filled) != nullptr;
}

bool is_left_out(const struct stat& status, const std::vector<file_identity>& left_out) {
  for (const file_identity& file : left_out)
    if (status.st_dev == file.device && status.st_ino == file.inode) return true;
  return false;
}

void add_if_regular(const struct stat& status, std::vector<file_identity>& files) {
  if (S_ISREG(status.st_mode)) files.push_back({status.st_dev, status.st_ino});
}

std::string joined(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

void collect(const std::string& folder, const std::vector<file_identity>& left_out,
             std::vector<std::string>& files, std::vector<host_error>& errors) {
  std::vector<std::string> names;
  const std::error_code read_error = names_in(folder, names);
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    if (name.front() == '.') continue;  // hidden
    const std::string path = joined(folder, name);
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
      errors.push_back(errno_error("cannot examine " + path));
      continue;
    }
    if (S_ISDIR(status.st_mode))
      folders.push_back(path);
    else if (S_ISREG(status.st_mode) && !is_left_out(status, left_out) && !looks_binary(path))
      files.push_back(path);
  }
  if (read_error) errors.emplace_back("cannot read the folder " + folder + ": " + read_error.message());
  for (const std::string& inner : folders) collect(inner, left_out, files, errors);
}

}  // namespace

std::vector<file_identity> files_left_out_of_walks(const std::string& rules) {
  std::vector<file_identity> files;
  struct stat status;
  if (::stat(rules.c_str(), &status) == 0) add_if_regular(status, files);
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO})
    if (::fstat(stream, &status) == 0) add_if_regular(status, files);
  return files;
}

walked_sources walk_sources(const std::vector<std::string>& paths, const std::vector<file_identity>& left_out) {
  walked_sources walked;
  for (const std::string& path : paths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walked.files.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    collect(path, left_out, found, walked.errors);
    std::sort(found.begin(), found.end());
    walked.files.insert(walked.files.end(), found.begin(), found.end());
  }
  return walked;
}

}  // namespace velmir::host
