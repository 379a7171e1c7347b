// A text stream into a sink: every '\n' goes out as the bytes 13 10.
// Writes are buffered; the first failure is kept and later writes dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "scanner/report/output_sink.h"

namespace velmir {

// The text with every '\n' written as 13 10.
std::string with_dos_line_ends(std::string_view text);

class output_stream {
 public:
  explicit output_stream(output_sink& sink, std::size_t buffer_size = 1 << 20);
  output_stream(const output_stream&) = delete;
  output_stream& operator=(const output_stream&) = delete;

  void write_text(std::string_view text) { write_raw(with_dos_line_ends(text)); }

  // Bytes that already carry their line ends as 13 10.
  void write_raw(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      bytes.copy(buffer_.get() + used_, bytes.size());
      used_ += bytes.size();
    } else {
      write_slow(bytes);
    }
  }

  // Bytes that carry their line ends already and are worth a write of
  // their own: what is buffered goes first, then these, not copied.
  void write_through(std::string_view bytes) {
    flush();
    write_all(bytes);
  }

  // Room for at least `bytes` bytes at the end of the buffer, to be committed.
  char* reserve(std::size_t bytes) {
    if (bytes > capacity_ - used_) make_room(bytes);
    return buffer_.get() + used_;
  }
  void commit(std::size_t bytes) { used_ += bytes; }

  // Writes out what is buffered. False once any write has failed.
  bool flush();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void write_slow(std::string_view bytes);
  void make_room(std::size_t bytes);
  void write_all(std::string_view bytes);

  output_sink& sink_;
  // Not filled in advance: a short run touches only the memory it writes.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace velmir
