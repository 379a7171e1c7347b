// Reads the capture file through the host and cuts it into bounded lines.
#ifndef VELMIR_FILTER_CAPTURE_READER_H
#define VELMIR_FILTER_CAPTURE_READER_H

#include "host_interface.h"

namespace velmir::filter {

// The block the filter asks the host for, to read the capture into.
inline constexpr uint32_t read_buffer_size = 8192;
// Bytes asked for by every refill; the read buffer must hold at least this many.
inline constexpr int16_t capture_read_size = 7000;
// A line that reaches this many characters is overlong: cut and marked.
inline constexpr int line_limit = 133;
// Where the mark starts in an overlong line.
inline constexpr int cut_position = 125;
inline constexpr char cut_mark[] = "......";
inline constexpr int line_buffer_size = 255;

// The reading of one capture file. Plain data, so a static instance starts
// out zeroed without any start-up code.
struct capture_reader {
  const host_service* services;
  int16_t capture_handle;
  uint8_t* read_buffer;
  uint16_t read_position;
  uint16_t fill_count;
  // A refill returned no byte count: the capture ends there, and the host
  // is not asked to read again.
  bool read_failed;
  char line[line_buffer_size];
};

// Readies the reader for a capture file that the host has just opened.
void start_capture(capture_reader& reader, const host_service* services, int16_t capture_handle,
                   uint8_t* read_buffer);

// The next byte of the capture, or 0 once it has no more data. A 0 byte in
// the capture reads the same.
uint8_t next_char(capture_reader& reader);

// The next line without its line end, held in reader.line until the next
// call; the caller may change it in place. Null once the capture has ended.
char* next_line(capture_reader& reader);

}  // namespace velmir::filter

#endif
