// Turns the lines of the capture into messages of the host.
#ifndef VELMIR_FILTER_MESSAGE_POSTING_H
#define VELMIR_FILTER_MESSAGE_POSTING_H

#include "capture_reader.h"
#include "host_interface.h"

namespace velmir::filter {

inline constexpr char read_failure_text[] = "Pelliner.DLL: Cannot read the captured output.";

// Posts one line: a report line ("=file~line~column~text") as a located
// message, any other line as plain text; an empty line is dropped. A report
// line is cut into its fields in place.
void handle_line(const host_service* services, char* line);

// The low 16 bits of the decimal number at the start of a line or column
// field, after white space and one sign; 0 without digits.
int16_t field_number(const char* field);

// Posts every line of a started capture, and a notice after them when a
// read of the capture failed.
void post_captured_lines(capture_reader& reader);

}  // namespace velmir::filter

#endif
