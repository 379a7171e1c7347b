/*
 * Turns the arguments into host_options, a request for help, version or rule list, or a usage
 * error. getopt_long splits the words, and parse_command_line handles plain flags itself while
 * take_value checks and stores options that carry a value. Paths are gathered in order and shared
 * out only after the loop, because --rules decides whether the first one names the rules. Checks
 * that involve several options also wait until then, since options may come in any order.
 */
#include "host/options/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "host/walk/shard.h"

namespace velmir::host {
namespace {

// The match is exact, so "Always" is refused.
std::optional<color_mode> color_named(const std::string& name) {
  if (name == "auto") return color_mode::automatic;
  if (name == "always") return color_mode::always;
  if (name == "never") return color_mode::never;
  return std::nullopt;
}

// The whole text must be a number: "4x" leaves a rest, "" and "+4" do not parse, and a number too
// large for int comes back as an error. --filter-instances uses the same range.
std::optional<int> jobs_named(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 1 || value > max_jobs) return std::nullopt;
  return value;
}

// getopt_long's codes of the long options; '?' and ':' are its own codes
// for an unknown option and a missing value.
enum option_code : int {
  // Starting at 256 keeps these codes clear of the letters, of '?' and ':', and of the code 1 that
  // marks a plain argument.
  code_format = 256,
  code_color,
  code_jobs,
  code_scanner,
  code_filter,
  code_filter_instances,
  code_no_ignore,
  code_shard,
  code_diff,
  code_sarif_category,
  code_version,
  code_baseline,
  code_write_baseline,
  code_summary,
  code_report_unused_allows,
  code_list_rules,
  code_output,
};

// --rules and --help return the letters of their short forms, so one case serves both spellings.
// The entry of nulls ends the table for getopt_long; the loops below skip it by its null name.
const ::option long_options[] = {
    {"format", required_argument, nullptr, code_format},
    {"color", required_argument, nullptr, code_color},
    {"jobs", required_argument, nullptr, code_jobs},
    {"scanner", required_argument, nullptr, code_scanner},
    {"filter", required_argument, nullptr, code_filter},
    {"filter-instances", required_argument, nullptr, code_filter_instances},
    {"no-ignore", no_argument, nullptr, code_no_ignore},
    {"shard", required_argument, nullptr, code_shard},
    {"diff", required_argument, nullptr, code_diff},
    {"sarif-category", required_argument, nullptr, code_sarif_category},
    {"baseline", required_argument, nullptr, code_baseline},
    {"write-baseline", required_argument, nullptr, code_write_baseline},
    {"summary", no_argument, nullptr, code_summary},
    {"report-unused-allows", no_argument, nullptr, code_report_unused_allows},
    {"rules", required_argument, nullptr, 'r'},
    {"list-rules", no_argument, nullptr, code_list_rules},
    {"output", required_argument, nullptr, code_output},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, code_version},
    {nullptr, 0, nullptr, 0},
};

// Appended rather than concatenated: GCC 12 at -O3 warns of a false
// overflow in "-" + std::string.
std::string short_name_of(int code) { return std::string("-").append(1, static_cast<char>(code)); }

// The long name of an option code, as the user typed it.
std::string long_name_of(int code) {
  // A letter shared with a long option gives the long name: 'r' becomes "--rules" for -r as well.
  for (const ::option& option : long_options)
    if (option.name != nullptr && option.val == code) return std::string("--").append(option.name);
  return short_name_of(code);
}

// The option in an argument such as "--jobs=4" or "-x": what getopt_long
// could not take.
std::string option_in(const std::string& argument, int short_code) {
  // A word of short options may hold several letters, so the name comes from the code and not from
  // the word. For a long option, "--jobs=4" gives "--jobs", and without "=" the whole word is
  // kept.
  if (argument.rfind("--", 0) != 0) return short_name_of(short_code);
  return argument.substr(0, argument.find('='));
}

// A long option that is the start of more than one of ours.
bool is_ambiguous(const std::string& option) {
  // A bare "--" would match each name in the table. "--s" fits scanner, shard and others and is
  // ambiguous, while "--sc" fits scanner alone. A full name such as "--filter" is accepted by
  // getopt_long although "--filter-instances" starts with it too.
  if (option.size() <= 2) return false;
  int matches = 0;
  for (const ::option& known : long_options)
    if (known.name != nullptr && std::string("--").append(known.name).rfind(option, 0) == 0) ++matches;
  return matches > 1;
}

// Sets the option to what value names; allowed says what it may name.
template <typename option_type>
std::optional<usage_error> take_named(std::optional<option_type> named, option_type& option, int code,
                                      const std::string& allowed, const std::string& value) {
  // On a refused value the option keeps what it held. "--color blue" gives: --color must be auto,
  // always or never, not "blue".
  if (!named) return usage_error{long_name_of(code) + " must be " + allowed + ", not \"" + value + "\""};
  option = *named;
  return std::nullopt;
}

// The default is the filter's path, so a new option that takes a path needs a case here, or its
// value would land in options.filter.
std::string& path_option(int code, host_options& options) {
  switch (code) {
    case code_scanner: return options.scanner;
    case code_baseline: return options.baseline;
    case code_write_baseline: return options.write_baseline;
    default: return options.filter;
  }
}

// FORMAT:FILE, cut at the first ":" so that FILE may hold more (C:\\out.xml).
std::optional<usage_error> take_output(const std::string& value, host_options& options) {
  // In "sarif:C:\out.xml" the cut is at position 5, which leaves the path "C:\out.xml" whole.
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos)
    return usage_error{"--output must be FORMAT:FILE, such as sarif:velmir.sarif, not \"" + value + "\""};
  const std::optional<output_format> format = format_named(std::string_view(value).substr(0, colon));
  if (!format)
    return usage_error{"--output's FORMAT must be " + format_names_listed() + ", not \"" + value.substr(0, colon) +
                       "\""};
  const std::string path = value.substr(colon + 1);
  if (path.empty()) return usage_error{"--output " + value + " needs a file"};
  // Paths are compared as text, so two spellings of one file count as two. Standard output's name
  // is covered as well, which leaves at most one such target for parse_command_line to find.
  for (const output_target& earlier : options.outputs)
    if (earlier.path == path) return usage_error{"--output names " + path + " twice"};
  options.outputs.push_back({*format, path});
  return std::nullopt;
}

std::optional<usage_error> take_shard(const std::string& value, host_options& options) {
  if (value == "auto") {
    // getenv gives null for a variable that is not set, and shard_of_ci gets it as it is; its
    // error becomes a usage error.
    const result<shard_choice> shard = shard_of_ci(std::getenv("CI_NODE_INDEX"), std::getenv("CI_NODE_TOTAL"));
    if (!shard.ok()) return usage_error{shard.error().message()};
    options.shard = shard.value();
    return std::nullopt;
  }
  if (const std::optional<shard_choice> shard = shard_named(value)) {
    options.shard = *shard;
    return std::nullopt;
  }
  return usage_error{"--shard must be K/N with 1 <= K <= N, such as 2/4, or auto, not \"" + value + "\""};
}

// Takes the codes that parse_command_line has no case for, all of which carry a value. A repeated
// option replaces its earlier value, except --output and --rules, which add to a list.
std::optional<usage_error> take_value(int code, const std::string& value, host_options& options) {
  switch (code) {
    case code_format:
      return take_named(format_named(value), options.format, code, format_names_listed(), value);
    case code_output:
      return take_output(value, options);
    case code_color:
      return take_named(color_named(value), options.color, code, "auto, always or never", value);
    case code_jobs:
      return take_named(jobs_named(value), options.jobs, code,
                        "a number from 1 to " + std::to_string(max_jobs), value);
    case code_filter_instances:
      return take_named(jobs_named(value), options.filter_instances, code,
                        "a number from 1 to " + std::to_string(max_jobs), value);
    case code_shard:
      return take_shard(value, options);
    case code_diff:
      if (value.empty()) return usage_error{"--diff needs a revision"};
      options.diff_base = value;
      return std::nullopt;
    case code_sarif_category:
      if (value.empty()) return usage_error{long_name_of(code) + " needs a name"};
      options.sarif_category = value;
      return std::nullopt;
    case 'r':
      if (value.empty()) return usage_error{"--rules needs a pack's name or a rule file"};
      // Kept in the order given, which is the order in which the packs are joined.
      options.rule_choices.push_back(value);
      return std::nullopt;
    default:
      // Reached by --scanner, --filter, --baseline and --write-baseline. An empty value is refused
      // because an empty string in host_options stands for an option not given.
      if (value.empty()) return usage_error{long_name_of(code) + " needs a path"};
      path_option(code, options) = value;
      return std::nullopt;
  }
}

// A report written over a file the run reads or writes would lose it.
parsed_command_line refuse_overwrites(host_options options) {
  // Compares text only, without looking at the disk. Options not given are empty strings here and
  // match nothing, since take_output accepts no empty path. The paths to check are not among the
  // files compared.
  std::vector<const std::string*> own{&options.rules, &options.baseline, &options.write_baseline};
  for (const std::string& choice : options.rule_choices) own.push_back(&choice);
  for (const output_target& target : options.outputs)
    for (const std::string* file : own)
      if (target.path == *file) return usage_error{"--output would write over " + target.path};
  return options;
}

}  // namespace

// The first word that settles the outcome wins: "--help --bogus" shows the help, "--bogus --help"
// is an error. getopt_long keeps its state in globals, so two threads must not parse at once.
parsed_command_line parse_command_line(const std::vector<std::string>& arguments) {
  // getopt_long wants char* and the program's name in front: it gets a
  // copy of its own.
  std::vector<std::string> words{"velmir-host"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not grow or change its order from
  // here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // 0, not 1: glibc then forgets all state of an earlier parse, also one
  // left in the middle of a group of short options. Leading "-": arguments
  // come back in order as code 1, whatever POSIXLY_CORRECT says, so options
  // may follow paths. ":" reports a missing value apart from an unknown option,
  // and opterr = 0 keeps getopt's own messages away.
  ::optind = 0;
  ::opterr = 0;
  host_options options;
  bool format_given = false;
  std::vector<std::string> positional;
  for (;;) {
    // The argument getopt_long works on; arguments keep their order.
    const int at = std::max(::optind, 1);
    const int code = ::getopt_long(argc, argv.data(), "-:hr:", long_options, nullptr);
    if (code == -1) break;
    // The position was read before the call because getopt_long moves optind on. On the first
    // round optind is 0 and the word at 1 is the one parsed, hence the max. Plain arguments come
    // back in place, without reordering, so the index still fits words.
    const std::string& current = words[at];
    switch (code) {
      case 1:
        positional.emplace_back(::optarg);
        break;
      case 'h':
        // Returns at once, so neither later words nor missing paths are looked at.
        return show_help{};
      case code_version:
        return show_version{};
      case code_list_rules:
        return list_rules{};
      case code_no_ignore:
        options.no_ignore = true;
        break;
      case code_summary:
        options.summary = true;
        break;
      case code_report_unused_allows:
        options.report_unused_allows = true;
        break;
      case ':':
        // optopt holds the code of the option that lacks its value: a final "--jobs" gives "--jobs
        // needs a value".
        return usage_error{long_name_of(::optopt) + " needs a value"};
      case '?': {
        const std::string option = option_in(current, ::optopt);
        // For a long option, a non-zero optopt means that the name was known but came with a value
        // it does not take, as in "--summary=1". For an unknown or ambiguous long name optopt is
        // 0, and for an unknown short option the word does not start with "--".
        if (::optopt != 0 && current.rfind("--", 0) == 0)
          return usage_error{option + " takes no value"};
        return usage_error{(is_ambiguous(option) ? "ambiguous option " : "unknown option ") + option};
      }
      default:
        // Noted apart from the value, because options.format has a default. Without this,
        // "--output sarif:-" alone would seem to contradict a --format that nobody gave.
        if (code == code_format) format_given = true;
        // optarg is not null here, since each code that gets this far is declared with a required
        // value. A new option without a value needs its own case above.
        if (auto error = take_value(code, ::optarg, options)) return *error;
    }
  }
  // Behind "--" every argument is a path.
  for (int index = ::optind; index < argc; ++index) positional.push_back(words[index]);

  // Standard output takes one form.
  const auto to_standard_output = std::find_if(options.outputs.begin(), options.outputs.end(),
                                               [](const output_target& target) { return target.path == standard_output_name; });
  // An --output to standard output is turned into the --format it amounts to and taken off the
  // list, so options.outputs then names files only. Giving the same form both ways is accepted.
  if (to_standard_output != options.outputs.end()) {
    if (format_given && to_standard_output->format != options.format)
      return usage_error{"--format and --output FORMAT:" + std::string(standard_output_name) +
                         " name two forms for standard output"};
    options.format = to_standard_output->format;
    options.outputs.erase(to_standard_output);
  }
  // Worked out after the step above, so that SARIF sent to standard output through --output counts
  // by way of options.format.
  const bool sarif_written =
      options.format == output_format::sarif ||
      std::any_of(options.outputs.begin(), options.outputs.end(),
                  [](const output_target& target) { return target.format == output_format::sarif; });
  if (!options.sarif_category.empty() && !sarif_written)
    return usage_error{"--sarif-category needs --format sarif or --output sarif:FILE"};
  // With --rules, each plain argument is a path and options.rules stays empty.
  if (!options.rule_choices.empty()) {
    if (positional.empty()) return usage_error{"missing PATH to check"};
    options.paths = std::move(positional);
    return refuse_overwrites(std::move(options));
  }
  // Without --rules the first plain argument goes to options.rules, be it a rule file or a folder.
  // "velmir-host src" therefore leaves options.paths empty, which is no error here because the
  // FOLDER form needs no PATH.
  if (positional.empty()) return usage_error{"missing RULES and PATH"};
  options.rules = positional.front();
  options.paths.assign(positional.begin() + 1, positional.end());
  return refuse_overwrites(std::move(options));
}

// The parser does not read this text, so a change to long_options, to a default or to an exit
// status has to be repeated here by hand.
std::string usage_text() {
  return "Usage: velmir-host [OPTIONS] RULES PATH...\n"
         "       velmir-host [OPTIONS] FOLDER [PATH...]\n"
         "       velmir-host [OPTIONS] --rules NAME|FILE... PATH...\n"
         "Checks each source file against the rule file RULES and prints the hits.\n"
         "When the first argument is a folder, the rules are the nearest VELMIR.INI or\n"
         ".velmir.ini in the current folder or above it, else the rule pack c-unsafe.\n"
         "A PATH that is a directory is walked in sorted order; hidden and binary\n"
         "files in it are skipped, and in a git work tree so are the files git ignores.\n"
         "\n"
         "Options:\n"
         "  -r, --rules NAME|FILE     check against this rule pack (see --list-rules) or\n"
         "                            rule file; repeat it to join several, in order\n"
         "  --list-rules              list the installed rule packs\n"
         "  --format FORM             the form of standard output (default gnu): gnu,\n"
         "                            json, sarif, github, gitlab, checkstyle, junit or\n"
         "                            html (one page with the hits' lines, a filter and\n"
         "                            totals)\n"
         "  --output FORM:FILE        also write the form FORM to FILE (\"-\": standard\n"
         "                            output); may be given more than once\n"
         "  --color auto|always|never colour the gnu form (default auto: on a terminal)\n"
         "  --jobs N                  scans run ahead at most (default: one per core)\n"
         "  --scanner PATH            start this scanner for each file (default: scan\n"
         "                            in the host's own process)\n"
         "  --filter PATH             the filter library (default: libvelmirdl.so beside\n"
         "                            the host, or the installed one)\n"
         "  --filter-instances N      filter runs at once, each on a thread of its own\n"
         "                            (default: with velmir's own filter, one more per\n"
         "                            scanning thread once the host falls behind; 1\n"
         "                            with another; always 1 with --scanner)\n"
         "  --no-ignore               walk folders whole, not just what git lists in them\n"
         "  --shard K/N|auto          check only the K-th of N parts of the files (CI);\n"
         "                            auto: GitLab's CI_NODE_INDEX/CI_NODE_TOTAL\n"
         "  --diff REV                report only hits on lines added or changed since the\n"
         "                            git revision REV\n"
         "  --sarif-category NAME     the SARIF run's category (automationDetails.id\n"
         "                            \"NAME/\"), so that several runs over one tree can\n"
         "                            be uploaded side by side\n"
         "  --baseline FILE           report only the hits that FILE does not hold\n"
         "  --write-baseline FILE     write the hits to FILE as a baseline instead of\n"
         "                            reporting them; with --baseline, write only the\n"
         "                            entries that still match (it drops, never adds)\n"
         "  --report-unused-allows    warn of each velmir: allow that held nothing back\n"
         "  --summary                 end with a summary line on standard error (always\n"
         "                            on a terminal)\n"
         "  -h, --help                show this help\n"
         "  --version                 show the version\n"
         "\n"
         "A hit on a line that holds velmir: allow, or on the line after one that holds\n"
         "velmir: allow-next-line, is held back; either may name the rules it holds back\n"
         "in double quotes (velmir: allow \"strcpy(\" \"gets(\"), with \\\" for a quote.\n"
         "\n"
         "Exit status: 0 no hits left to report, 1 hits, 2 the scanner reported a\n"
         "problem, a baseline or an output file could not be read or written, or the\n"
         "host failed.\n";
}

}  // namespace velmir::host
