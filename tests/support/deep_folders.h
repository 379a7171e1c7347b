// Folders nested deeper than PATH_MAX, whose paths the system refuses
// whole, made and filled a folder at a time.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmir::test {

// Gives the deepest folder's path; files (name, bytes) are written there.
inline std::string make_deeper_than_path_max(const std::string& top,
                                             const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string name(200, 'd');
  std::string path = top;
  int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (path.size() <= PATH_MAX + name.size()) {
    EXPECT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
    const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    path += "/" + name;
  }
  for (const auto& [file, bytes] : files) {
    const int fd = ::openat(at, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  ::close(at);
  return path;
}

}  // namespace velmir::test
