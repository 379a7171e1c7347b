#include "capture_reader.h"

#include "host_calls.h"

namespace velmir::filter {
namespace {

bool ends_line(uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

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

void mark_cut(char* line) {
  for (int i = 0; i < static_cast<int>(sizeof cut_mark); ++i) line[cut_position + i] = cut_mark[i];
}

// Throws away the rest of an overlong line, its line end included.
void skip_rest_of_line(capture_reader& reader) {
  while (!ends_line(next_char(reader))) {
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
  if (reader.read_position >= reader.fill_count && !refill(reader)) return 0;
  return reader.read_buffer[reader.read_position++];
}

char* next_line(capture_reader& reader) {
  int count = 0;
  uint8_t c = next_char(reader);
  while (!ends_line(c) && count < line_limit) {
    reader.line[count++] = static_cast<char>(c);
    c = next_char(reader);
  }
  if (count == line_limit) {
    mark_cut(reader.line);
    // Only a character beyond the limit means the line goes on; a line end
    // right after the limit leaves the next line untouched.
    if (!ends_line(c)) skip_rest_of_line(reader);
    return reader.line;
  }
  if (count == 0 && c == 0) return nullptr;
  reader.line[count] = 0;
  return reader.line;
}

}  // namespace velmir::filter
