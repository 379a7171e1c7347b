#include "scanner/report/report_line_writer.h"

#include <charconv>
#include <cstring>

namespace velmir {

namespace {

constexpr std::size_t max_digits = 20;

char* append(char* at, const std::string& text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

report_line_writer::report_line_writer(const char* path, const rule_table& table, output_stream& out)
    : out_(out), table_(table), prefix_(with_dos_line_ends(std::string("=") + path + "~")),
      messages_(table.size()) {}

// Built at an entry's first hit, so a run over a small file does not pay for
// thousands of rules. Rule fields never hold a '\n', so the line end is the
// only one to write as 13 10.
const std::string& report_line_writer::message_of(std::size_t entry) {
  std::string& message = messages_[entry];
  if (message.empty()) {
    const rule_entry& rule = table_[entry];
    const std::string_view fix = rule.fix ? std::string_view(*rule.fix) : fallback_fix;
    message.reserve(rule.name.size() + rule.text.size() + fix.size() + 12);
    message.append("~").append(rule.name).append(",").append(rule.text);
    message.append(". Fix: ").append(fix).append("\r\n");
  }
  return message;
}

bool report_line_writer::on_hit(std::size_t line, std::size_t entry, std::size_t column) {
  const std::string& message = message_of(entry);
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
