/*
 * Formats each hit as one report line, directly in the output stream's buffer. The parts that do
 * not change, the path prefix and each entry's message, are built once in the constructor, so a
 * hit costs two copies and two number conversions.
 */
#include "report_writer.h"

#include <charconv>
#include <cstring>

namespace velmir {

namespace {

// The largest 64-bit value, 18446744073709551615, has 20 digits.
constexpr std::size_t max_digits = 20;

char* append(char* at, const std::string& text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

report_writer::report_writer(const char* path, const rule_table& table, output_stream& out)
    : out_(out), prefix_(with_dos_line_ends(std::string("=") + path + "~")) {
  messages_.reserve(table.size());
  // Built in table order, so that an entry's index also finds its message.
  for (const rule_entry& entry : table) {
    messages_.push_back(with_dos_line_ends("~" + entry.name + "," + entry.text +
                                           ". Fix: " + entry.fix.value_or(fallback_fix) + "\n"));
  }
}

void report_writer::on_hit(std::size_t line, std::size_t entry, std::size_t column) {
  const std::string& message = messages_[entry];
  // Reserves the longest possible line: two full numbers and the "~" between them. Only the bytes
  // really written are committed.
  char* start = out_.reserve(prefix_.size() + 2 * max_digits + 1 + message.size());
  char* at = append(start, prefix_);
  // The line index counts from 0 within the block: a first line of 101 and index 4 give 105.
  at = std::to_chars(at, at + max_digits, first_line_ + line).ptr;
  *at++ = '~';
  at = std::to_chars(at, at + max_digits, column).ptr;
  at = append(at, message);
  out_.commit(static_cast<std::size_t>(at - start));
}

}  // namespace velmir
