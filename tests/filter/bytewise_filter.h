// The capture reading and posting as first written: every byte through
// take_char, and the fields of a line found a byte at a time. The tests
// hold the filter to them, byte for byte and call for call, and
// bench/capture_reading.cpp measures the two side by side.
#pragma once

#include "capture_reader.h"
#include "host_calls.h"
#include "message_posting.h"

namespace velmir::test::bytewise {

using velmir::filter::capture_reader;

inline bool ends_line(uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

// A result outside 0 to capture_read_size counts as a failure, and read_failed then stops later
// calls before they reach the host. A result of 0 sets no flag, so the next call asks the host
// again.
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

// The end of the capture, a failed read and a real 0 byte all come back as 0, so callers treat
// them alike.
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
  // Here c is the byte after the last one stored. If it already ends the line, skipping further
  // would swallow the next line. The copied mark includes its terminating 0.
  if (count == line_limit) {
    for (int i = 0; i < static_cast<int>(sizeof cut_mark); ++i) reader.line[cut_position + i] = cut_mark[i];
    if (!ends_line(c)) {
      while (!ends_line(take_char(reader))) {
      }
    }
    return reader.line;
  }
  // Only a 0 at the start of a line means the end; "\r\n" gives the line and then an empty one.
  if (count == 0 && c == 0) return nullptr;
  reader.line[count] = 0;
  return reader.line;
}

// Runs of "~" count as one separator, and the line stays unchanged, so a line with too few fields
// can still be posted whole.
inline bool find_report_fields(char* line, char* (&starts)[4], char* (&ends)[4]) {
  char* p = line;
  for (int i = 0; i < 4; ++i) {
    while (*p == '~') ++p;
    if (*p == 0) return false;
    starts[i] = p;
    while (*p != 0 && *p != '~') ++p;
    ends[i] = p;
  }
  return true;
}

inline void handle_line(const host_service* services, char* line) {
  using namespace velmir::filter;
  if (line[0] == 0) return;
  char* starts[4];
  char* ends[4];
  if (line[0] != '=' || !find_report_fields(line, starts, ends)) {
    host::post_text(services, line);
    return;
  }
  for (char* end : ends) *end = 0;
  // For "=a.c~12~5~text" the values are "text", "a.c", 5 and 12; the + 1 drops the "=". The
  // pointers lead into the line, so the message must be posted before the next line is read.
  const located_message message = {starts[3], starts[0] + 1, field_number(starts[2]), field_number(starts[1])};
  host::post_located_message(services, -1, &message);
}

inline void post_captured_lines(capture_reader& reader) {
  while (char* line = bytewise::next_line(reader)) bytewise::handle_line(reader.services, line);
  if (reader.read_failed) velmir::filter::host::post_text(reader.services, velmir::filter::read_failure_text);
}

}  // namespace velmir::test::bytewise
