// The capture reader as first written: every byte through take_char. The
// tests hold the block-wise reader to it, byte for byte and call for call,
// and bench/capture_reading.cpp measures the two side by side.
#pragma once

#include "capture_reader.h"
#include "host_calls.h"

namespace velmir_test::bytewise {

using velmir::filter::capture_reader;

inline bool ends_line(uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

inline bool refill(capture_reader& reader) {
  using namespace velmir::filter;
  if (reader.read_failed) return false;
  int16_t placed = host::read_file(reader.services, reader.capture_handle, reader.read_buffer, capture_read_size);
  if (placed < 0 || placed > capture_read_size) {
    reader.read_failed = true;
    reader.fill_count = 0;
    return false;
  }
  reader.fill_count = static_cast<uint16_t>(placed);
  reader.read_position = 0;
  return placed > 0;
}

inline uint8_t take_char(capture_reader& reader) {
  if (reader.read_position >= reader.fill_count && !refill(reader)) return 0;
  return reader.read_buffer[reader.read_position++];
}

inline char* next_line(capture_reader& reader) {
  using namespace velmir::filter;
  int count = 0;
  uint8_t c = take_char(reader);
  while (!ends_line(c) && count < line_limit) {
    reader.line[count++] = static_cast<char>(c);
    c = take_char(reader);
  }
  if (count == line_limit) {
    for (int i = 0; i < static_cast<int>(sizeof cut_mark); ++i) reader.line[cut_position + i] = cut_mark[i];
    if (!ends_line(c)) {
      while (!ends_line(take_char(reader))) {
      }
    }
    return reader.line;
  }
  if (count == 0 && c == 0) return nullptr;
  reader.line[count] = 0;
  return reader.line;
}

}  // namespace velmir_test::bytewise
