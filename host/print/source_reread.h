// A source file with hits, read again for what a SARIF log says of them
// beyond the scanner's report: the fingerprint of a line and the columns of
// a hit in UTF-16 code units. Hits come in line order, so each question is
// answered by reading on from the last; one that goes back reads the file
// again from its start. Memory stays small whatever the file's size: two
// read buffers, the hasher's window and one count per distinct line hash.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/error/host_error.h"
#include "host/print/line_fingerprint.h"
#include "host/print/utf16_decoder.h"

namespace velmir::host {

// Reads a file front to back with pread, so that two readers share one
// descriptor.
class file_bytes {
 public:
  static constexpr int end = -1;
  static constexpr int failed = -2;  // a read failed: see failure()

  explicit file_bytes(int fd) : fd_(fd) {}
  // The next byte, end or failed: a plain int, since it is called per byte.
  int next() {
    if (position_ == filled_ && !fill()) return filled_ == 0 && error_ == 0 ? end : failed;
    return buffer_[position_++];
  }
  host_error failure() const;
  // Where the next byte comes from.
  std::int64_t offset() const { return buffer_offset_ + static_cast<std::int64_t>(position_); }
  void seek(std::int64_t offset);

 private:
  bool fill();

  int fd_;
  int error_ = 0;  // of the read that failed
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
  std::int64_t buffer_offset_ = 0;  // of buffer_[0]
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
};

struct column_span {
  std::int64_t start;  // from 1
  std::int64_t end;    // the column behind the last unit
};

class source_reread {
 public:
  // Only a regular file is read again: a FIFO would wait for a writer.
  static result<std::unique_ptr<source_reread>> open(const std::string& path);
  ~source_reread();
  source_reread(const source_reread&) = delete;
  source_reread& operator=(const source_reread&) = delete;

  // The fingerprint of the line (line 1 for a line below 1, as the upload
  // step does), or none when the file has no such line.
  result<std::optional<std::string>> fingerprint(std::int64_t line);

  // Bytes [byte_column, byte_column + length) of the line as the scanner
  // sees it (its text mode: bytes 13 dropped, a byte 26 ends the file), in
  // UTF-16 columns. Bytes past the end of the line count one each.
  result<column_span> columns(std::int64_t line, std::int64_t byte_column, std::int64_t length);

 private:
  explicit source_reread(int fd) : fd_(fd), hash_bytes_(fd), column_bytes_(fd) {}

  void restart_hashing();
  host_status hash_on();
  int next_text_byte();
  // Reads on in the line to the byte offset; units of what starts before it.
  result<std::int64_t> units_up_to(std::int64_t byte_offset);

  int fd_;

  // The fingerprints: the hasher runs ahead of the lines asked for.
  file_bytes hash_bytes_;
  utf16_decoder hash_decoder_;
  fingerprint_hasher hasher_;
  std::vector<fingerprinted_line> known_;  // hashes that came and were not yet asked for
  std::size_t next_known_ = 0;
  std::int64_t passed_line_ = 0;   // the lines up to this one are gone
  std::optional<fingerprinted_line> last_;  // the last one asked for, asked again for the next hit on its line
  bool hashed_all_ = false;

  // The columns: a cursor in the scanner's lines.
  struct column_cursor {
    std::int64_t line = 1;
    std::int64_t line_offset = 0;  // in the file, where the line starts
    std::int64_t byte = 0;         // text bytes of the line read so far
    std::int64_t units = 0;        // units they make
    utf16_decoder decoder;
    bool at_end = false;  // the text has ended
  };
  void go_to(const column_cursor& cursor, std::int64_t file_offset);
  file_bytes column_bytes_;
  column_cursor cursor_;
};

}  // namespace velmir::host
