#include "capture_reader.h"

#include <cstddef>
#include <cstring>

#include "host_calls.h"

namespace velmir::filter {
namespace {

bool ends_line(uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

const uint8_t* as_bytes(const void* found) { return static_cast<const uint8_t*>(found); }

// The first line end (CR, LF or 0) among `count` bytes, or null. Each kind
// is looked for only before the one found already.
const uint8_t* find_line_end(const uint8_t* bytes, std::size_t count) {
  const uint8_t* end = as_bytes(std::memchr(bytes, '\n', count));
  if (end != nullptr) count = static_cast<std::size_t>(end - bytes);
  if (const uint8_t* cr = as_bytes(std::memchr(bytes, '\r', count))) {
    end = cr;
    count = static_cast<std::size_t>(cr - bytes);
  }
  if (const uint8_t* zero = as_bytes(std::memchr(bytes, 0, count))) end = zero;
  return end;
}

// Fills the read buffer anew. False when nothing came: the end of the
// capture, or a read that failed, after which the capture stays ended.
bool refill(capture_reader& reader) {
  if (reader.read_failed) return false;
  int16_t placed =
      host::read_file(reader.services, reader.capture_handle, reader.read_buffer, capture_read_size);
  if (placed < 0 || placed > capture_read_size) {
    reader.read_failed = true;
    reader.fill_count = 0;
    return false;
  }
  reader.fill_count = static_cast<uint16_t>(placed);
  reader.read_position = 0;
  return placed > 0;
}

// How many bytes of the read buffer are still to deliver, refilling it
// when none are left: 0 once the capture has no more data.
std::size_t bytes_left(capture_reader& reader) {
  if (reader.read_position >= reader.fill_count && !refill(reader)) return 0;
  return static_cast<std::size_t>(reader.fill_count - reader.read_position);
}

const uint8_t* unread(const capture_reader& reader) { return reader.read_buffer + reader.read_position; }

void consume(capture_reader& reader, std::size_t count) {
  reader.read_position = static_cast<uint16_t>(reader.read_position + count);
}

void mark_cut(char* line) {
  for (int i = 0; i < static_cast<int>(sizeof cut_mark); ++i) line[cut_position + i] = cut_mark[i];
}

// Throws away the rest of an overlong line, its line end included.
void skip_rest_of_line(capture_reader& reader) {
  while (const std::size_t left = bytes_left(reader)) {
    if (const uint8_t* end = find_line_end(unread(reader), left)) {
      consume(reader, static_cast<std::size_t>(end - unread(reader)) + 1);
      return;
    }
    consume(reader, left);
  }
}

}  // namespace

void start_capture(capture_reader& reader, const host_service* services, int16_t capture_handle,
                   uint8_t* read_buffer) {
  reader.services = services;
  reader.capture_handle = capture_handle;
  reader.read_buffer = read_buffer;
  reader.read_position = 0;
  reader.fill_count = 0;
  reader.read_failed = false;
}

uint8_t next_char(capture_reader& reader) {
  if (bytes_left(reader) == 0) return 0;
  return reader.read_buffer[reader.read_position++];
}

char* next_line(capture_reader& reader) {
  int count = 0;
  // What stopped the line: its line end, 0 once the capture has no more
  // data, or the character beyond the limit.
  uint8_t stop = 0;
  for (;;) {
    if (count == line_limit) {
      stop = next_char(reader);
      break;
    }
    const std::size_t left = bytes_left(reader);
    if (left == 0) break;
    const std::size_t room = static_cast<std::size_t>(line_limit - count);
    const std::size_t window = left < room ? left : room;
    const uint8_t* start = unread(reader);
    const uint8_t* end = find_line_end(start, window);
    const std::size_t taken = end == nullptr ? window : static_cast<std::size_t>(end - start);
    std::memcpy(reader.line + count, start, taken);
    count += static_cast<int>(taken);
    consume(reader, taken);
    if (end != nullptr) {
      stop = *end;
      consume(reader, 1);
      break;
    }
  }
  if (count == line_limit) {
    mark_cut(reader.line);
    // Only a character beyond the limit means the line goes on; a line end
    // right after the limit leaves the next line untouched.
    if (!ends_line(stop)) skip_rest_of_line(reader);
    return reader.line;
  }
  if (count == 0 && stop == 0) return nullptr;
  reader.line[count] = 0;
  return reader.line;
}

}  // namespace velmir::filter
