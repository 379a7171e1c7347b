// The files that the filter has open, by small handles from 0: files on
// disk, and captures held in memory or being written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/capture/memory_captures.h"

namespace velmir::host {

class file_table {
 public:
  static constexpr int capacity = 16;

  file_table();
  ~file_table();
  file_table(const file_table&) = delete;
  file_table& operator=(const file_table&) = delete;

  // mode 0 reads, 1 writes, 2 does both; the file must exist and be a
  // regular file. Returns the handle, or -1.
  int16_t open(const std::string& host_path, int16_t mode);
  // A capture in memory, with the same modes; as there is no service that
  // writes, it stays as it is.
  int16_t open(memory_captures::bytes capture, int16_t mode);
  // A capture that its scan still writes, read once: reads wait for its
  // bytes, and closing it lets the scan go on without a reader. As there is
  // no service that writes, mode 2 reads it as mode 0 does; mode 1 fails.
  int16_t open(memory_captures::stream capture, int16_t mode);
  // Returns the number of bytes read (0 at the end of the file), or -1.
  int16_t read(int16_t handle, void* buffer, int16_t count);
  // False for a bad handle or a failed close.
  bool close(int16_t handle);
  // Closes whatever is still open and returns how many files that was.
  int close_all();

 private:
  struct open_file {
    int fd = -1;                     // a file on disk, or -1
    memory_captures::bytes capture;  // a capture in memory, or null
    memory_captures::stream stream;  // a capture being written, or null
    std::size_t offset = 0;          // how much of the capture was read
    bool readable = false;           // the capture was opened for reading
    bool in_use() const { return fd >= 0 || capture != nullptr || stream != nullptr; }
  };

  open_file* slot(int16_t handle);
  int16_t free_handle() const;
  std::array<open_file, capacity> files_;
};

}  // namespace velmir::host
