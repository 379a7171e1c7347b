// The true line, column and message of every report line of a capture,
// read from the bytes the host serves the filter. The filter's located
// message holds 16-bit numbers and ends its text at the first "~"; this lets
// the host show lines and columns beyond 32767 and a message with a "~".
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velmir::common {

struct report_position {
  std::int64_t line = 0;
  std::int64_t column = 0;
  // The message whole, as far as the filter reads the line, where it goes
  // on past a "~" that the filter ends the posted text at; empty where the
  // posted text is the whole message.
  std::string whole_text;
};

class capture_positions {
 public:
  // Forgets everything: a new capture is being served.
  void restart();
  // The next bytes served, in order.
  void served(const char* bytes, std::size_t count);
  // No more bytes come: the filter reads the line in progress as ended.
  void served_all();
  // The true place of the next located message, whose 16-bit numbers and
  // text the filter posted: the place of the next report line the filter
  // reads, when it agrees with them modulo 65536, and the posted numbers
  // otherwise; its whole text when the posted one is that line's message
  // up to its first "~".
  report_position place_of(int16_t posted_line, int16_t posted_column, std::string_view posted_text);

 private:
  void take_byte(unsigned char byte);
  void end_line_in_progress();
  void end_line(std::string_view line);

  std::string line_;           // the line in progress, at most as long as the filter reads it
  bool skipping_ = false;      // past the filter's limit: the rest of the line is thrown away
  bool after_limit_ = false;   // the line just reached the limit; the next byte may end it
  bool overrun_ = false;       // more lines waited than the filter ever reads ahead
  // A report line's numbers, or nothing where a field is too long to trust,
  // and its message where a "~" stands in it.
  struct read_place {
    std::optional<std::int64_t> line, column;
    std::string message_with_separator;
  };
  std::deque<read_place> waiting_;
};

}  // namespace velmir::common
