// Reading files in text mode: every byte 13 is dropped and the first byte 26
// ends the file, the same on every platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace velmir {

enum class read_status { more, end, error };

class text_file {
 public:
  // Empty when the path cannot be opened or names a directory. Never blocks
  // on a FIFO that has no writer: such a file reads as empty.
  static std::optional<text_file> open(const char* path);

  text_file(text_file&& other) noexcept;
  text_file& operator=(text_file&&) = delete;
  text_file(const text_file&) = delete;
  ~text_file();

  // Appends the text of up to `max_bytes` further bytes of the file to `out`.
  read_status read_some(std::string& out, std::size_t max_bytes);

  // The size of the file in bytes when it is a regular file, else 0.
  std::size_t size_hint() const { return size_hint_; }

 private:
  text_file(int fd, std::size_t size_hint) : fd_(fd), size_hint_(size_hint) {}

  int fd_;
  std::size_t size_hint_;
  bool ended_ = false;
};

// Drops every byte 13 from text[from, end) in place and cuts the text at the
// first byte 26. Returns true when a byte 26 was met.
bool apply_text_mode(std::string& text, std::size_t from);

// The whole text of a file, or empty when it cannot be opened or read.
enum class whole_file_status { ok, cannot_open, read_failed };
whole_file_status read_whole_text_file(const char* path, std::string& text);

}  // namespace velmir
