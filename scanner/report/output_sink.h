// Where a scan's report bytes go: a file descriptor or the caller's memory.
#pragma once

#include <string>
#include <string_view>

namespace velmir {

class output_sink {
 public:
  virtual ~output_sink() = default;
  // Takes all of `bytes`. Returns 0, or the errno value of the failure, after
  // which only some of them may have arrived.
  virtual int write(std::string_view bytes) = 0;
};

// A descriptor the caller opened, such as standard output.
class descriptor_sink final : public output_sink {
 public:
  explicit descriptor_sink(int fd) : fd_(fd) {}
  int write(std::string_view bytes) override;
  // Closes the descriptor, where a late write error may show: 0 or errno.
  int close();

 private:
  int fd_;
};

// Appends to the caller's string. Memory that runs out is a failed write
// (ENOMEM); the bytes taken before stay.
class memory_sink final : public output_sink {
 public:
  explicit memory_sink(std::string& bytes) : bytes_(bytes) {}
  int write(std::string_view bytes) override;

 private:
  std::string& bytes_;
};

}  // namespace velmir
