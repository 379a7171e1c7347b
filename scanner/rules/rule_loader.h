// The rule file: seven required sections of entry lines "name=x;text;fix".
//
// scanner/rules/ turns the rule file into the rule table the scan works
// from. The loader reads the file in text mode (input/text_file.h), finds
// each section's header line and cuts each entry line into its fields with
// the tokenizer (tokenizer.h); the entries go into the rule table
// (rule_table.h) in section order, which is the order the engines try them
// and the report gives them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "scanner/rules/rule_table.h"

namespace velmir {

// The section headers, in the order their entries enter the table.
inline constexpr std::array<const char*, 7> section_headers = {
    "[APIS]",   "[MESSAGES]",      "[STRUCTURES]", "[CONSTANTS]",
    "[CUSTOM]", "[INTERNATIONAL]", "[WARNINGS]",
};

enum class load_status {
  loaded,
  cannot_open,      // also a read error or an endless source: the rules are not all there
  section_missing,
  table_full,       // a 5001st entry was about to be stored
};

// How much of a rule file that is not a regular file (a pipe, a device such
// as /dev/zero that never ends) is read at most: far above any real one.
inline constexpr std::size_t unsized_rule_file_limit = 64 << 20;

// Fills `table` from the rule file at `path`. After a failure the entries
// stored so far stay in the table.
load_status load_rule_file(const char* path, rule_table& table);

// Fills `table` from the text of a rule file, already in text mode.
load_status load_rules_from_text(std::string_view text, rule_table& table);

// True when `line` is the header, ignoring the case of ASCII letters only.
bool is_header_line(std::string_view line, std::string_view header);

struct entry_fields {
  std::string_view name;
  std::string_view text;
  std::optional<std::string_view> fix;
};

// Splits an entry line without its line end; empty when the line has no name.
std::optional<entry_fields> split_entry_line(std::string_view line);

}  // namespace velmir
