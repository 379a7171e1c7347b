/*
 * Gives the checks the line of a hit and the line before it, by reading the source again with one
 * forward cursor. hit_line_text::at decides whether the cursor can go on or must start over, skips
 * the lines between, and keeps the facts of two lines; source_line_reader beneath it turns
 * buffered bytes into lines. Hits in rising line order therefore need one pass over the lines.
 * close() must come between files, or the promise that one holds no marker would be applied to the
 * next.
 */
#include "host/gate/hit_line_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/gate/baseline_line_hash.h"
#include "host/walk/allow_probe.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

constexpr std::size_t buffer_size = 64 << 10;
constexpr std::size_t kept_text_room = 1 << 20;
constexpr char end_of_file_mark = 26;
constexpr char carriage_return = 13;

}  // namespace

source_line_reader::~source_line_reader() { close(); }

host_status source_line_reader::open(const std::string& path) {
  close();
  path_ = path;
  // Non-blocking: opening a pipe must not wait for a writer.
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot open " + path + " to read the lines of its hits");
  platform::file_facts facts;
  if (const std::error_code error = platform::look_at_open(fd, facts)) {
    platform::close_file(fd);
    return host_error("cannot examine " + path + ": " + error.message());
  }
  // This is a success that leaves fd_ at -1, so at() later answers null instead of an error.
  if (facts.kind != platform::file_kind::regular) {
    platform::close_file(fd);
    return std::nullopt;
  }
  fd_ = fd;
  buffer_.resize(buffer_size);
  at_ = end_ = 0;
  ended_ = false;
  return std::nullopt;
}

// The buffer stays for the next file: one for all of them.
void source_line_reader::close() {
  if (fd_ >= 0) platform::close_file(fd_);
  fd_ = -1;
}

// Reads only when at_ has reached end_, since a read overwrites the buffer and with it any view
// into it.
result<bool> source_line_reader::fill() {
  if (at_ < end_) return true;
  if (ended_) return false;
  const ssize_t got = platform::read_some(fd_, buffer_.data(), buffer_.size());
  if (got < 0) return errno_error("cannot read " + path_);
  at_ = 0;
  end_ = static_cast<std::size_t>(got);
  // A byte 26 at index 100 of 4096 bytes read sets end_ to 100, and ended_ keeps later calls from
  // reading on behind it.
  if (const void* mark = std::memchr(buffer_.data(), end_of_file_mark, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    ended_ = true;
  }
  if (got == 0) ended_ = true;
  return at_ < end_;
}

result<bool> source_line_reader::next(std::string& storage, std::string_view& text) {
  // Most lines lie whole in the buffer and hold no byte 13: seen in place.
  const result<bool> first = fill();
  if (!first.ok()) return first.error();
  if (!first.value()) return false;
  const char* begin = buffer_.data() + at_;
  const std::size_t left = end_ - at_;
  // Without a newline in the buffer the line may go on in the next read, and a byte 13 has to be
  // taken out, so both cases go to pass_line. A byte 0 only shortens the view: "ab", a byte 0,
  // "cd" and a newline give "ab", and at_ still moves past the newline.
  if (const char* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
      newline != nullptr && std::memchr(begin, carriage_return, static_cast<std::size_t>(newline - begin)) == nullptr) {
    const void* zero = std::memchr(begin, 0, static_cast<std::size_t>(newline - begin));
    text = std::string_view(begin, static_cast<const char*>(zero != nullptr ? zero : newline));
    at_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
    return true;
  }
  const result<bool> assembled = pass_line(&storage);
  text = storage;
  return assembled;
}

result<bool> source_line_reader::pass_line(std::string* text) {
  if (text != nullptr) text->clear();
  bool any = false;
  bool cut = text == nullptr;  // no text kept: skipped, or past a byte 0
  for (;;) {
    const result<bool> more = fill();
    if (!more.ok()) return more.error();
    // A last line without a newline has set any and counts as a line; a file that ends in a
    // newline gives no empty line after it.
    if (!more.value()) return any;
    any = true;
    const char* begin = buffer_.data() + at_;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - at_));
    const char* stop = newline != nullptr ? newline : buffer_.data() + end_;
    if (!cut) {
      const char* zero = static_cast<const char*>(std::memchr(begin, 0, static_cast<std::size_t>(stop - begin)));
      const std::size_t old_size = text->size();
      text->append(begin, zero != nullptr ? zero : stop);
      // Only the piece just added is searched, so a line that spans many buffers is not gone over
      // again for each.
      text->erase(std::remove(text->begin() + static_cast<std::ptrdiff_t>(old_size), text->end(), carriage_return),
                  text->end());
      cut = zero != nullptr;
    }
    at_ = static_cast<std::size_t>(stop - buffer_.data());
    if (newline != nullptr) {
      ++at_;
      return true;
    }
  }
}

result<bool> source_line_reader::skip() { return pass_line(nullptr); }

result<bool> source_line_reader::may_hold(std::string_view needle) { return file_may_hold(fd_, needle, path_); }

host_status hit_line_text::restart(std::string_view path) {
  have_current_ = false;
  next_number_ = 1;
  open_ = false;
  marker_free_ = false;
  path_ = path;
  if (!hashes_ && known_marker_free_) {
    marker_free_ = true;
    open_ = true;
    return std::nullopt;
  }
  if (host_status why = reader_.open(path_)) return why;
  // Set for a file that is not regular too, so that later hits in it do not open it again.
  open_ = true;
  if (!hashes_ && reader_.is_regular()) {
    const result<bool> may_hold = reader_.may_hold(allow_marker_tag);
    if (!may_hold.ok()) return may_hold.error();
    marker_free_ = !may_hold.value();
  }
  return std::nullopt;
}

host_status hit_line_text::read_into(line_facts& facts, std::int64_t number, std::int64_t hit_number) {
  std::string_view text;
  const result<bool> read = reader_.next(text_, text);
  if (!read.ok()) return read.error();
  if (!read.value())
    return host_error("a hit on line " + std::to_string(hit_number) + ", past the end of " + reader_.path());
  const bool is_hit_line = number == hit_number;
  ++next_number_;
  facts.number = number;
  // text may lie in the reader's buffer and lasts only until the next read, so the hash is taken
  // now.
  facts.hash = hashes_ && is_hit_line ? hash_of_line(text) : 0;
  facts.markers = allow_markers_in(text);
  return std::nullopt;
}

result<const hit_lines*> hit_line_text::at(std::string_view path, std::int64_t number) {
  if (number < 1) return host_error("a hit on line " + std::to_string(number) + " of " + std::string(path));
  // Backwards, or past a line before whose facts were lost: start over.
  const bool gone_past = have_current_ ? number < current_.line.number : next_number_ > std::max<std::int64_t>(number - 1, 1);
  if (!open_ || path_ != path || (reader_.is_regular() && gone_past)) {
    if (host_status why = restart(path)) return *why;
  }
  // Tested before is_regular(): a file known beforehand to hold no marker was not opened, so the
  // reader looks as it does for a pipe and the answer would be null.
  if (marker_free_) {
    current_ = {{number, 0, {}}, {number - 1, 0, {}}};
    return &current_;
  }
  if (!reader_.is_regular()) return nullptr;
  if (have_current_ && current_.line.number == number) return &current_;
  // The line before is the current one, or read now.
  if (have_current_ && current_.line.number == number - 1) {
    current_.before = std::move(current_.line);
  } else {
    have_current_ = false;
    while (next_number_ < number - 1) {
      const result<bool> skipped = reader_.skip();
      if (!skipped.ok()) return skipped.error();
      if (!skipped.value())
        return host_error("a hit on line " + std::to_string(number) + ", past the end of " + reader_.path());
      ++next_number_;
    }
    current_.before = line_facts{};
    if (number > 1)
      if (host_status why = read_into(current_.before, number - 1, number)) return *why;
  }
  // current_ is half filled until the read below succeeds; after an error it must not pass for a
  // line already read.
  have_current_ = false;
  if (host_status why = read_into(current_.line, number, number)) return *why;
  have_current_ = true;
  return &current_;
}

void hit_line_text::close() {
  reader_.close();
  open_ = false;
  // The promise holds for one file; expect_marker_free() has to be called again for the next.
  known_marker_free_ = false;
  have_current_ = false;
  // A long line's room goes back; a short one's is kept for the next file.
  text_.clear();
  if (text_.capacity() > kept_text_room) text_.shrink_to_fit();
}

}  // namespace velmir::host
