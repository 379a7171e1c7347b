// The rule file, checked once before anything is walked or scanned: a rule
// file that does not load would otherwise give the same error for every file.
// The scanner itself is the judge, so that the user reads its own words and
// any scanner given with --scanner is judged by its own loader; velmir's
// own scanner in the host's process judges by the rules it has loaded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/error/host_error.h"
#include "scanner/rule_run.h"

namespace velmir::host {

// Runs scanner once on an empty source (host/scanner_rule_check.cpp). Returns what to report before
// stopping: the scanner's lines when it says that it could not load rules,
// or why the check itself failed; empty when the run can go on.
std::vector<host_error> check_rule_file(const std::string& scanner, const std::string& rules);

// A scanner's output that says its rules did not load, as lines to report
// (their line ends dropped), then the host's line with the cause found in
// the rule file at rules_path (rule_file_cause.h); none for any other output.
std::vector<host_error> load_error_lines(std::string_view output, const std::string& rules_path);

// The same as check_rule_file for rules loaded in the host from
// rules_path, with what a velmir program that loaded them would say.
std::vector<host_error> check_loaded_rules(const velmir::rule_run& rules, const std::string& rules_path);

}  // namespace velmir::host
