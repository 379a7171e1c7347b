// A file that takes the place of another only once it is whole: written to
// a temporary file in the same folder and renamed over the path at the
// end, so that a failure at any step leaves the old file as it was. The
// interrupt guard removes the temporary file of a run cut short.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

// The file that path names, where a replacing_file for it will write: a
// link is written through, so that it stays a link; anything but a regular
// file is refused, as the rename would put a file in the place of a device
// such as /dev/full, or of a pipe. what names the file in messages.
result<std::string> file_to_replace(const std::string& path, const std::string& what);

class replacing_file {
 public:
  // what names the file in messages, such as "the baseline"; path is
  // taken as file_to_replace takes it.
  static result<std::unique_ptr<replacing_file>> create(const std::string& path, const std::string& what);
  // Removes the temporary file unless committed.
  ~replacing_file();
  replacing_file(const replacing_file&) = delete;
  replacing_file& operator=(const replacing_file&) = delete;

  std::FILE* stream() { return stream_; }
  // Syncs the file to the disk and renames it over the path.
  host_status commit();

 private:
  replacing_file(std::string path, std::string what, std::string temporary, int fd, std::FILE* stream)
      : path_(std::move(path)), what_(std::move(what)), temporary_(std::move(temporary)), fd_(fd), stream_(stream) {}
  host_status close_and_rename();
  void give_up();

  std::string path_;
  std::string what_;
  std::string temporary_;
  int fd_;
  std::FILE* stream_;  // null once closed
  bool done_ = false;  // committed or given up
};

}  // namespace velmir::host
