#include "scanner/rules/rule_loader.h"

#include <array>
#include <string>

#include "scanner/input/text_file.h"
#include "scanner/rules/tokenizer.h"

namespace velmir {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One line of a rule file: its text without the line end, cut at its first
// byte 0, and where the line behind it begins. A last line without a line
// end counts as a line. Lines are cut from the text as they are walked, so
// memory does not grow with the number of lines.
struct rule_line {
  std::string_view text;
  std::size_t next;
};

rule_line line_at(std::string_view text, std::size_t at) {
  std::size_t end = text.find('\n', at);
  std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
  return {line.substr(0, line.find('\0')), end == std::string_view::npos ? text.size() : end + 1};
}

constexpr std::size_t not_found = std::string_view::npos;

// Where the body of each section begins: behind its first header line, or
// not_found for a section without one.
std::array<std::size_t, section_headers.size()> find_bodies(std::string_view text) {
  std::array<std::size_t, section_headers.size()> bodies;
  bodies.fill(not_found);
  std::size_t missing = bodies.size();
  for (std::size_t at = 0; at < text.size() && missing > 0;) {
    rule_line line = line_at(text, at);
    if (line.text.starts_with('[')) {
      for (std::size_t section = 0; section < bodies.size(); ++section) {
        if (bodies[section] == not_found && is_header_line(line.text, section_headers[section])) {
          bodies[section] = line.next;
          --missing;
        }
      }
    }
    at = line.next;
  }
  return bodies;
}

// A body ends at the next line that begins with "[".
load_status load_section(std::string_view text, std::size_t body, const char* header,
                         rule_table& table) {
  for (std::size_t at = body; at < text.size();) {
    rule_line line = line_at(text, at);
    if (line.text.starts_with('[')) break;
    at = line.next;
    auto fields = split_entry_line(line.text);
    if (!fields) continue;
    if (table.size() == rule_table_capacity) return load_status::table_full;
    table.push_back(rule_entry{
        header, std::string(fields->name), std::string(fields->text),
        fields->fix ? std::optional<std::string>(*fields->fix) : std::nullopt});
  }
  return load_status::loaded;
}

}  // namespace

bool is_header_line(std::string_view line, std::string_view header) {
  if (line.size() != header.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (ascii_lower(line[i]) != ascii_lower(header[i])) return false;
  }
  return true;
}

std::optional<entry_fields> split_entry_line(std::string_view line) {
  tokenizer fields(line);
  auto name = fields.next("=");
  if (!name) return std::nullopt;
  std::size_t start = name->find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  name->remove_prefix(start);
  fields.next(";");  // the first value field is not used
  auto text = fields.next(";");
  auto fix = text ? fields.next(";") : std::nullopt;
  return entry_fields{*name, text.value_or(std::string_view{}), fix};
}

load_status load_rules_from_text(std::string_view text, rule_table& table) {
  const auto bodies = find_bodies(text);
  for (std::size_t section = 0; section < bodies.size(); ++section) {
    if (bodies[section] == not_found) return load_status::section_missing;
    load_status status = load_section(text, bodies[section], section_headers[section], table);
    if (status != load_status::loaded) return status;
  }
  return load_status::loaded;
}

load_status load_rule_file(const char* path, rule_table& table) {
  std::string text;
  if (read_whole_text_file(path, text, unsized_rule_file_limit) != whole_file_status::ok)
    return load_status::cannot_open;
  return load_rules_from_text(text, table);
}

}  // namespace velmir
