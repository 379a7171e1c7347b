#include "message_posting.h"

#include <cstddef>
#include <cstring>

#include "host_calls.h"

namespace velmir::filter {
namespace {

constexpr char field_separator = '~';
constexpr int report_fields = 4;

struct field {
  char* start;
  char* end;
};

// Finds the four fields of a report line that ends at `end` without
// touching it. A run of separators counts as one, so no field is empty.
bool find_report_fields(char* line, char* end, field (&fields)[report_fields]) {
  char* p = line;
  for (field& f : fields) {
    while (p != end && *p == field_separator) ++p;
    if (p == end) return false;
    f.start = p;
    char* separator = static_cast<char*>(std::memchr(p, field_separator, static_cast<std::size_t>(end - p)));
    p = separator == nullptr ? end : separator;
    f.end = p;
  }
  return true;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// handle_line for a line whose terminating 0 is at `end`.
void post_line(const host_service* services, char* line, char* end) {
  if (line == end) return;
  field fields[report_fields];
  // A report line without all its fields still reaches the user, unchanged.
  if (line[0] != '=' || !find_report_fields(line, end, fields)) {
    host::post_text(services, line);
    return;
  }
  for (field& f : fields) *f.end = 0;
  const located_message message = {
      fields[3].start,                 // text
      fields[0].start + 1,             // file, behind the "="
      field_number(fields[2].start),   // column
      field_number(fields[1].start),   // line
  };
  host::post_located_message(services, -1, &message);
}

}  // namespace

int16_t field_number(const char* field) {
  const char* p = field;
  while (is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void handle_line(const host_service* services, char* line) {
  char* end = line;
  while (*end != 0) ++end;
  post_line(services, line, end);
}

void post_captured_lines(capture_reader& reader) {
  // Each line ends within the reader's line buffer.
  while (char* line = next_line(reader))
    post_line(reader.services, line, static_cast<char*>(std::memchr(line, 0, sizeof reader.line)));
  if (reader.read_failed) host::post_text(reader.services, read_failure_text);
}

}  // namespace velmir::filter
