// The rules of one run, from the command line: the packs and files of
// --rules; else, when the first argument is a folder, the nearest rule
// file found upward or the default pack; else the first argument, the
// rule file of the old form. Several are joined into one file, so that the
// scanner and the filter see one rule file as ever.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/error/host_error.h"
#include "host/options/command_line.h"
#include "scanner/rules/rule_table.h"

namespace velmir::host {

struct rule_choice {
  std::vector<std::string> files;   // the rule files in the order given, each once
  std::vector<std::string> paths;   // what to check
  std::optional<std::string> note;  // to say once on standard error
};

// current_folder: where the look-up upward starts; absolute.
result<rule_choice> choose_rules(const host_options& options, const std::string& current_folder);

// Rules joined past this many entries would not fit one rule table.
inline constexpr std::size_t joined_entry_limit = velmir::rule_table_capacity;

struct scanner_rules {
  std::string file;                // what the scanner is given
  std::vector<host_error> errors;  // when not empty, nothing is to be checked
};

// The one rule file for the scanner: a single one as it is, several
// joined into a new file `joined`. A file that does not load gives the
// scanner's own words for it; a join past joined_entry_limit entries one
// error with the count.
scanner_rules one_rule_file(const std::vector<std::string>& files, const std::string& joined);

}  // namespace velmir::host
