// The source lines that hits fall on, read from the file being checked as
// the scanner reads it: bytes 13 dropped, a byte 26 ends the file, a line
// ends at '\n', and a line's text ends at its first byte 0 (the scanner
// searches no further). The file is read once with a forward cursor; a line
// number that goes backwards starts the reading over. Only the line asked
// for is held whole, and only while it is the current one: of the line
// before it just what the gates need (its hash and its markers) is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/walk/allow_marker.h"
#include "host/error/host_error.h"

namespace velmir::host {

// What the gates know of one line.
struct line_facts {
  std::int64_t number = 0;
  std::uint64_t hash = 0;  // see baseline_line_hash.h; 0 unless hashes are wanted
  std::vector<allow_marker> markers;
};

// A hit's line and the line before it (number 0 and no markers for line 1;
// its hash is not wanted and left 0 unless it was a hit's line).
struct hit_lines {
  line_facts line;
  line_facts before;
};

// Reads lines one after another, whole, into a string it reuses.
class source_line_reader {
 public:
  source_line_reader() = default;
  ~source_line_reader();
  source_line_reader(const source_line_reader&) = delete;
  source_line_reader& operator=(const source_line_reader&) = delete;

  // Opens a regular file; anything else (a pipe, a device) cannot be read
  // a second time as the scanner read it, and is_regular() is false then.
  host_status open(const std::string& path);
  bool is_regular() const { return fd_ >= 0; }
  void close();
  // The next line's text, seen where it lies in the buffer or assembled in
  // storage, and valid until the next call; false at the end of the file.
  result<bool> next(std::string& storage, std::string_view& text);
  // Passes over the next line without keeping it; false at the end.
  result<bool> skip();
  const std::string& path() const { return path_; }
  // Whether the file's bytes hold needle or a byte 13 (which the scanner
  // drops, so that it may split one); the lines then start over.
  result<bool> may_hold(std::string_view needle);

 private:
  // Passes over the next line, its text assembled in *text unless null.
  result<bool> pass_line(std::string* text);
  // Refills the buffer when it is used up; false at the end of the file.
  result<bool> fill();
  int fd_ = -1;
  std::string path_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false;  // the end of the file or a byte 26 was reached
};

class hit_line_text {
 public:
  // hashes: whether the lines' hashes are wanted (by a baseline); without
  // them a line costs no pass over its bytes to hash it.
  explicit hit_line_text(bool hashes) : hashes_(hashes) {}
  // The lines of a hit on line number of the file at path (as shown: the
  // path as given or found by the walk, which names the real file). A line
  // past the end of the file is an error; null when the file is not a
  // regular file, whose text cannot be read again.
  result<const hit_lines*> at(std::string_view path, std::int64_t number);
  // Ends the reading of the current file.
  void close();
  // The file read next, until close(), is known to be a regular file whose
  // bytes hold no marker (the scan found out, on another thread): without
  // hashes wanted, it is not read at all.
  void expect_marker_free() { known_marker_free_ = true; }

 private:
  host_status restart(std::string_view path);
  // Reads line number, for a hit on hit_number (the line or the one after
  // it). Only a hit's own line is hashed: of the line before, the markers
  // count.
  host_status read_into(line_facts& facts, std::int64_t number, std::int64_t hit_number);
  bool hashes_;
  // Without hashes wanted, a file that holds no marker has nothing to tell
  // of any line: one pass over its bytes instead of its lines.
  bool marker_free_ = false;
  bool known_marker_free_ = false;
  std::string path_;  // of the file being read
  source_line_reader reader_;
  bool open_ = false;
  std::int64_t next_number_ = 1;  // of the line the reader gives next
  hit_lines current_;
  bool have_current_ = false;
  std::string text_;
};

}  // namespace velmir::host
