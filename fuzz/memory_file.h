// An anonymous file in memory that the scanner opens by a path like any
// other file, so the fuzz targets run its real reading and writing code.
#pragma once

#include <string>
#include <string_view>

namespace velmir_fuzz {

class memory_file {
 public:
  explicit memory_file(std::string_view bytes = {});
  ~memory_file();
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  int fd() const { return fd_; }
  // A path that opens the file afresh, from its first byte.
  const std::string& path() const { return path_; }
  std::string contents() const;

 private:
  int fd_;
  std::string path_;
};

}  // namespace velmir_fuzz
