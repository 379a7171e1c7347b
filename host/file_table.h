// The files that the filter has open, by small handles from 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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
  // Returns the number of bytes read (0 at the end of the file), or -1.
  int16_t read(int16_t handle, void* buffer, int16_t count);
  // False for a bad handle or a failed close.
  bool close(int16_t handle);
  // Closes whatever is still open and returns how many files that was.
  int close_all();

 private:
  int* slot(int16_t handle);
  std::array<int, capacity> descriptors_;
};

}  // namespace velmir::host
