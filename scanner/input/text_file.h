// Reading files in text mode: every byte 13 is dropped and the first byte 26
// ends the file, the same on every platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmir {

enum class read_status { more, end, error };

// A file open for reading, of which first_bytes were read already. A read
// of fd that would wait waits for fd or stop_fd (when >= 0) to be
// readable, and fails once stop_fd is.
struct opened_file {
  int fd;
  std::string_view first_bytes;
  int stop_fd = -1;
};

class text_file {
 public:
  // Empty when the path cannot be opened or names a directory. Never blocks
  // on a FIFO that has no writer: such a file reads as empty.
  static std::optional<text_file> open(const char* path);
  // The text of `length` bytes of the open file `fd` from byte `offset` on
  // (or of fewer, where the file ends first), read by position: threads
  // may read parts of one descriptor at once, which the text_file does not
  // close. `size_hint` is the whole file's.
  static text_file part_of(int fd, std::size_t size_hint, std::size_t offset, std::size_t length);
  // The text of an open file: its first bytes read already, then the rest
  // read from its descriptor, which the text_file does not close. Empty
  // when the descriptor cannot be examined.
  static std::optional<text_file> read_on(const opened_file& file);

  text_file(text_file&& other) noexcept;
  text_file& operator=(text_file&&) = delete;
  text_file(const text_file&) = delete;
  ~text_file();

  // Appends the text of up to `max_bytes` further bytes of the file to `out`.
  read_status read_some(std::string& out, std::size_t max_bytes);

  // The size of the file in bytes when it is a regular file, else 0.
  std::size_t size_hint() const { return size_hint_; }
  int descriptor() const { return fd_; }

 private:
  text_file(int fd, std::size_t size_hint, bool owns_fd, std::string_view read_before = {}, int stop_fd = -1)
      : fd_(fd), size_hint_(size_hint), owns_fd_(owns_fd), read_before_(read_before), stop_fd_(stop_fd) {}
  // After a read that would have waited: whether to read again.
  bool wait_for_bytes() const;

  int fd_;
  std::size_t size_hint_;
  bool owns_fd_;
  std::string_view read_before_;  // not yet handed out
  int stop_fd_;
  bool ended_ = false;
  std::size_t bytes_left_ = static_cast<std::size_t>(-1);  // of the part to read
  std::optional<std::size_t> position_;                    // of a part read by position
};

// Drops every byte 13 from text[from, end) in place and cuts the text at the
// first byte 26. Returns true when a byte 26 was met.
bool apply_text_mode(std::string& text, std::size_t from);

// The whole text of a file. A source that is not a regular file has no
// size to go by and may never end (/dev/zero): past unsized_limit bytes of
// text it is too_large rather than taking all memory.
enum class whole_file_status { ok, cannot_open, read_failed, too_large };
whole_file_status read_whole_text_file(const char* path, std::string& text, std::size_t unsized_limit);

}  // namespace velmir
