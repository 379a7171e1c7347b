/*
 * Formats each hit straight into the output stream's buffer: the prefix built once per writer, the
 * line and column numbers, then the entry's ready-made message.
 */
#include "scanner/report/report_line_writer.h"

#include <charconv>
#include <cstring>

namespace velmir {

namespace {

// Digits of 18446744073709551615, the largest 64-bit value, so to_chars cannot run out of room.
constexpr std::size_t max_digits = 20;

char* append(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

report_line_writer::report_line_writer(const char* path, const report_rules& rules, output_stream& out)
    : out_(out), rules_(rules), prefix_(with_dos_line_ends(std::string("=") + path + "~")) {}

bool report_line_writer::on_hit(std::size_t line, std::size_t entry, std::size_t column) {
  const std::string_view message = rules_.message(entry);
  char* start = out_.reserve(prefix_.size() + 2 * max_digits + 1 + message.size());
  char* at = append(start, prefix_);
  at = std::to_chars(at, at + max_digits, first_line_ + line).ptr;
  *at++ = '~';
  at = std::to_chars(at, at + max_digits, column).ptr;
  at = append(at, message);
  out_.commit(static_cast<std::size_t>(at - start));
  return !out_.failed();
}

}  // namespace velmir
