#include "host/source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool is(const struct stat& status) const {
    return known && status.st_dev == device && status.st_ino == inode;
  }
};

std::string joined(const std::string& folder, const char* name) {
  return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

void collect(const std::string& folder, const file_identity& rules, std::vector<std::string>& files,
             std::vector<std::string>& errors) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) {
    errors.push_back("cannot read the folder " + folder + ": " + std::strerror(errno));
    return;
  }
  std::vector<std::string> folders;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) errors.push_back("cannot read the folder " + folder + ": " + std::strerror(errno));
      break;
    }
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    const std::string path = joined(folder, entry->d_name);
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
      errors.push_back("cannot examine " + path + ": " + std::strerror(errno));
      continue;
    }
    if (S_ISDIR(status.st_mode))
      folders.push_back(path);
    else if (S_ISREG(status.st_mode) && !rules.is(status) && !looks_binary(path))
      files.push_back(path);
  }
  ::closedir(directory);
  for (const std::string& inner : folders) collect(inner, rules, files, errors);
}

}  // namespace

walked_sources walk_sources(const std::vector<std::string>& paths, const std::string& rules) {
  walked_sources walked;
  file_identity rules_file;
  if (struct stat status; ::stat(rules.c_str(), &status) == 0)
    rules_file = {status.st_dev, status.st_ino, true};
  for (const std::string& path : paths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walked.files.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    collect(path, rules_file, found, walked.errors);
    std::sort(found.begin(), found.end());
    walked.files.insert(walked.files.end(), found.begin(), found.end());
  }
  return walked;
}

}  // namespace velmir::host
