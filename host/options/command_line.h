// host/options/: what the user asked for, parsed from the command line into
// one options value that every later stage reads.
//
// The host's command line: options, the rule file and the paths to check.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/options/output_forms.h"
#include "host/walk/shard.h"

namespace velmir::host {

enum class color_mode { automatic, always, never };

// --output FORMAT:FILE; FILE "-" is standard output.
struct output_target {
  output_format format;
  std::string path;
  bool operator==(const output_target&) const = default;
};

inline constexpr std::string_view standard_output_name = "-";

struct host_options {
  output_format format = output_format::gnu;  // of standard output
  std::vector<output_target> outputs;          // the files of --output, in the order given
  color_mode color = color_mode::automatic;
  std::string scanner;  // empty: velmir's own scanner, in this process
  std::string filter;   // empty: the default, see program_places.h
  // Filter runs at once, each instance on a thread of its own; 0: one for
  // each scanning thread with velmir's own filter.
  int filter_instances = 0;
  bool own_filter = false;  // velmir's own filter, not one given with --filter
  int jobs = 0;         // 0: one per core
  bool no_ignore = false;                  // walk folders whole, git work tree or not
  std::optional<shard_choice> shard;       // check only this part of the files
  std::optional<std::string> diff_base;    // report only hits on lines changed since this revision
  std::string sarif_category;  // the SARIF run's category; empty: none
  std::string baseline;        // empty: no baseline
  std::string write_baseline;  // empty: none written
  bool summary = false;        // the summary line also where standard error is no terminal
  bool report_unused_allows = false;
  // The values of --rules, in order: pack names or rule files. With them,
  // every argument is a path to check.
  std::vector<std::string> rule_choices;
  // Without --rules: the first argument, a rule file, or a folder to check
  // (host/rules/rule_choice.h decides which).
  std::string rules;
  std::vector<std::string> paths;
  std::string rule_packs;  // the folder of the installed packs; empty: not known
};

struct show_help {};
struct show_version {};
struct list_rules {};
struct usage_error {
  std::string message;
};

using parsed_command_line = std::variant<host_options, show_help, show_version, list_rules, usage_error>;

inline constexpr int max_jobs = 256;

// arguments: everything after the program's name. Options may stand
// anywhere before "--"; behind it every argument is a path.
parsed_command_line parse_command_line(const std::vector<std::string>& arguments);

// The text of --help.
std::string usage_text();

}  // namespace velmir::host
