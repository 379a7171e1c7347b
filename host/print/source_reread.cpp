/*
 * Reads a source file again to give hits their UTF-16 columns and line fingerprints. The two jobs
 * walk the file separately, fingerprint() through hash_bytes_ and columns() through column_bytes_,
 * each keeping its place between calls. Hits in file order therefore mostly read forward, while a
 * request for an earlier place goes back and reads again. A read failure comes back as an error
 * from the call that met it.
 */
#include "host/print/source_reread.h"

#include <algorithm>
#include <cerrno>

#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

constexpr int end_of_text = file_bytes::end;
constexpr int carriage_return = 13;
constexpr int end_of_file_mark = 26;

}  // namespace

bool file_bytes::fill() {
  // Steps past the bytes held so far, so the next read starts where the last one ended. With
  // filled_ then at 0, another call after the end or a failure tries the same offset again.
  buffer_offset_ += static_cast<std::int64_t>(filled_);
  position_ = 0;
  filled_ = 0;
  error_ = 0;
  const ssize_t got = platform::read_at(fd_, buffer_.data(), buffer_.size(), buffer_offset_);
  // Saved at once, as later calls may change errno before failure() builds its message; 0 means
  // the file simply ended.
  if (got < 0) error_ = errno;
  if (got <= 0) return false;
  filled_ = static_cast<std::size_t>(got);
  return true;
}

host_error file_bytes::failure() const { return errno_error("cannot read it again", error_); }

void file_bytes::seek(std::int64_t offset) {
  // The offset just behind the buffer counts as inside: with 100 bytes held from offset 4096, 4196
  // sets position_ to 100 and the next fill() goes on from there. Other offsets empty the buffer,
  // so that fill() reads exactly at the new one.
  if (offset >= buffer_offset_ && offset <= buffer_offset_ + static_cast<std::int64_t>(filled_)) {
    position_ = static_cast<std::size_t>(offset - buffer_offset_);
    return;
  }
  buffer_offset_ = offset;
  position_ = 0;
  filled_ = 0;
}

result<std::unique_ptr<source_reread>> source_reread::open(const std::string& path) {
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot read it again");
  platform::file_facts facts;
  // Nothing owns fd until the source_reread is built, so each early return from here on must close
  // it.
  if (const std::error_code error = platform::look_at_open(fd, facts)) {
    platform::close_file(fd);
    return host_error("cannot read it again: " + error.message());
  }
  if (facts.kind != platform::file_kind::regular) {
    platform::close_file(fd);
    return host_error("it is not a regular file that can be read again");
  }
  return std::unique_ptr<source_reread>(new source_reread(fd));
}

// Only read from: closing cannot lose anything.
source_reread::~source_reread() { platform::close_file(fd_); }

// Bytes, decoder and hasher must go back together, or the hashes would mix two places of the file.
// The column cursor is not touched.
void source_reread::restart_hashing() {
  hash_bytes_.seek(0);
  hash_decoder_ = utf16_decoder();
  hasher_ = fingerprint_hasher();
  known_.clear();
  next_known_ = 0;
  passed_line_ = 0;
  last_.reset();
  hashed_all_ = false;
}

// Reads until the hash of at least one more line is known.
host_status source_reread::hash_on() {
  while (known_.empty()) {
    const int byte = hash_bytes_.next();
    if (byte == file_bytes::failed) return hash_bytes_.failure();
    if (byte == end_of_text) {
      // The decoder may still hold an unfinished sequence; its units must reach the hasher before
      // the hasher is finished.
      utf16_decoder::units rest;
      const int count = hash_decoder_.finish(rest);
      for (int i = 0; i < count; ++i)
        if (hasher_.add(rest[i])) known_.push_back(hasher_.known());
      for (const fingerprinted_line& known : hasher_.finish()) known_.push_back(known);
      hashed_all_ = true;
      return std::nullopt;
    }
    utf16_decoder::units units;
    const int count = hash_decoder_.add(static_cast<unsigned char>(byte), units);
    for (int i = 0; i < count; ++i)
      if (hasher_.add(units[i])) known_.push_back(hasher_.known());
  }
  return std::nullopt;
}

result<std::optional<std::string>> source_reread::fingerprint(std::int64_t line) {
  line = std::max<std::int64_t>(line, 1);
  if (last_ && last_->line == line) return std::optional<std::string>(fingerprint_text(*last_));
  if (line <= passed_line_) restart_hashing();
  for (;;) {
    while (next_known_ < known_.size()) {
      fingerprinted_line& known = known_[next_known_++];
      passed_line_ = known.line;
      if (known.line == line) {
        last_ = known;
        return std::optional<std::string>(fingerprint_text(known));
      }
    }
    known_.clear();
    next_known_ = 0;
    // The whole file is hashed and the line was not among the results: an empty value, not an
    // error.
    if (hashed_all_) return std::optional<std::string>();
    if (const host_status why = hash_on()) return *why;
  }
}

// Gives the text as columns are counted in it: carriage returns are dropped, so they take up no
// byte column, and byte 26 ends the text like the real end. at_end makes that end last until the
// cursor is replaced.
int source_reread::next_text_byte() {
  if (cursor_.at_end) return end_of_text;
  for (;;) {
    const int byte = column_bytes_.next();
    if (byte == file_bytes::failed) return byte;
    if (byte == carriage_return) continue;
    if (byte == end_of_text || byte == end_of_file_mark) {
      cursor_.at_end = true;
      return end_of_text;
    }
    return byte;
  }
}

// The cursor's counts and decoder state fit only one place in the file, so both are set together.
void source_reread::go_to(const column_cursor& cursor, std::int64_t file_offset) {
  cursor_ = cursor;
  column_bytes_.seek(file_offset);
}

// Counts the units before byte_offset in the cursor's line; a character that the offset cuts
// through counts as one. Bytes past the line's end count one each: in "ab", offset 5 gives 2 + 3 =
// 5.
result<std::int64_t> source_reread::units_up_to(std::int64_t byte_offset) {
  while (cursor_.byte < byte_offset) {
    const std::int64_t before = column_bytes_.offset();
    const int byte = next_text_byte();
    if (byte == file_bytes::failed) return column_bytes_.failure();
    if (byte == end_of_text || byte == '\n') {
      // The line is shorter: stay in it.
      if (byte == '\n') column_bytes_.seek(before);
      return cursor_.units + (cursor_.decoder.inside_sequence() ? 1 : 0) + (byte_offset - cursor_.byte);
    }
    utf16_decoder::units units;
    cursor_.units += cursor_.decoder.add(static_cast<unsigned char>(byte), units);
    ++cursor_.byte;
  }
  return cursor_.units + (cursor_.decoder.inside_sequence() ? 1 : 0);
}

result<column_span> source_reread::columns(std::int64_t line, std::int64_t byte_column, std::int64_t length) {
  const std::int64_t start = byte_column - 1;
  // The cursor only moves forward. An earlier byte of the same line restarts at line_offset, an
  // earlier line with a fresh cursor.
  if (line < cursor_.line || (line == cursor_.line && start < cursor_.byte)) {
    const bool same_line = line == cursor_.line;
    column_cursor from_start;
    if (same_line) {
      from_start.line = line;
      from_start.line_offset = cursor_.line_offset;
    }
    go_to(from_start, from_start.line_offset);
  }
  while (cursor_.line < line) {
    const int byte = next_text_byte();
    if (byte == file_bytes::failed) return column_bytes_.failure();
    // The text ends before the line: the bytes count one each.
    if (byte == end_of_text) return column_span{byte_column, byte_column + length};
    if (byte == '\n') {
      // A fresh cursor also clears the byte and unit counts and the decoder, so nothing carries
      // over from the line before.
      column_cursor next_line;
      next_line.line = cursor_.line + 1;
      next_line.line_offset = column_bytes_.offset();
      cursor_ = next_line;
    }
  }
  const result<std::int64_t> start_units = units_up_to(start);
  if (!start_units.ok()) return start_units.error();
  // The next hit may start inside this one: the cursor stays at its start.
  const column_cursor at_start = cursor_;
  const std::int64_t start_offset = column_bytes_.offset();
  const result<std::int64_t> end_units = units_up_to(start + length);
  // Goes back before the error check, so the cursor is restored on failure too.
  go_to(at_start, start_offset);
  if (!end_units.ok()) return end_units.error();
  // Both ends count from 1, and the end lies at least one past the start. In "é=x" as UTF-8, byte
  // column 4 with length 1 has 2 units before it and 3 up to its end: columns 3 to 4.
  return column_span{1 + start_units.value(), 1 + std::max(end_units.value(), start_units.value() + 1)};
}

}  // namespace velmir::host
