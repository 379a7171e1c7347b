/*
 * Turns a failed rule load into lines the host can report. The check scans an empty in-memory
 * source into a string and passes that text to load_error_lines, which keeps it only when one of
 * its lines starts with the scanner's load error, and then adds the cause found in the rule file.
 */
#include "host/road/rule_check.h"

#include "host/road/in_process_end.h"
#include "host/road/rule_file_cause.h"

namespace velmir::host {
namespace {

constexpr const char* empty_source = "/dev/null";
// How the scanner begins the line that says the rules did not load.
constexpr std::string_view load_error = "Error Loading VELMIR.INI. Tried ";

}  // namespace

std::vector<host_error> load_error_lines(std::string_view output, const std::string& rules_path) {
  std::vector<host_error> lines;
  bool load_failed = false;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // Without a line end the whole rest is dropped: npos + 1 would wrap to 0 and the loop would
    // never end.
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    load_failed |= line.starts_with(load_error);
    lines.emplace_back(std::string(line));
  }
  if (!load_failed) return {};
  if (const std::optional<std::string> cause = rule_file_cause(rules_path)) lines.emplace_back(*cause);
  return lines;
}

std::vector<host_error> check_loaded_rules(const velmir::rule_run& rules, const std::string& rules_path) {
  std::string output;
  velmir::memory_sink sink(output);
  in_process_scan scan;
  scan.result = rules.scan(velmir::source::in_memory(empty_source, {}), sink);
  std::vector<host_error> messages = load_error_lines(output, rules_path);
  // Added whether or not a load error was found, so a scan that ended badly is reported too.
  if (const scanner_end end = end_of(scan); end.problem) messages.push_back(*end.problem);
  return messages;
}

}  // namespace velmir::host
