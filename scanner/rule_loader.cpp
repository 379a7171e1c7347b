/*
 * Reads a rule file into the rule table. The text is split into lines, then searched once per
 * section header, and each usable line of a section becomes an entry. The views made on the way
 * all point into the file's text, which has to outlive them; the table gets its own strings.
 * Loading stops at the first status other than loaded, and entries added before that stay in the
 * table.
 */
#include "rule_loader.h"

#include <string>
#include <vector>

#include "text_file.h"
#include "tokenizer.h"

namespace velmir {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lines of a rule file, each without its line end and cut at its first
// byte 0; a last line without a line end counts as a line.
std::vector<std::string_view> split_rule_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // Without a further line end, end is npos and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    lines.push_back(line.substr(0, line.find('\0')));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Only the first line that matches the header counts; a later section with the same header is not
// read.
load_status load_section(const std::vector<std::string_view>& lines, const char* header,
                         rule_table& table) {
  std::size_t at = 0;
  while (at < lines.size() && !is_header_line(lines[at], header)) ++at;
  if (at == lines.size()) return load_status::section_missing;
  for (++at; at < lines.size() && !lines[at].starts_with('['); ++at) {
    auto fields = split_entry_line(lines[at]);
    // Lines without a usable name, such as blank ones, are skipped and take no room in the table.
    if (!fields) continue;
    // Checked only when another entry is at hand, so a file that fills the table exactly still
    // loads.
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

// The calls consume the line from left to right, so their order decides which field is which: "
// foo=1;bad;use bar" gives the name "foo", the text "bad" and the fix "use bar". A missing text
// becomes empty, while a missing fix stays nullopt.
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
  std::vector<std::string_view> lines = split_rule_lines(text);
  // Entries are numbered in the order of section_headers, whatever order the file has its sections
  // in.
  for (const char* header : section_headers) {
    load_status status = load_section(lines, header, table);
    if (status != load_status::loaded) return status;
  }
  return load_status::loaded;
}

load_status load_rule_file(const char* path, rule_table& table) {
  std::string text;
  if (read_whole_text_file(path, text) != whole_file_status::ok) return load_status::cannot_open;
  return load_rules_from_text(text, table);
}

}  // namespace velmir
