/*
 * Turns the argument list into options, a request for help or the version, or a usage error. One
 * pass from left to right sorts arguments into options and positional ones, and the first problem
 * or request met ends it. The positional ones are shared out only after the pass, so options may
 * stand before, between or after them.
 */
#include "host/command_line.h"

#include <charconv>
#include <optional>

namespace velmir::host {
namespace {

std::optional<output_format> format_named(const std::string& name) {
  if (name == "gnu") return output_format::gnu;
  if (name == "json") return output_format::json;
  if (name == "sarif") return output_format::sarif;
  return std::nullopt;
}

std::optional<color_mode> color_named(const std::string& name) {
  if (name == "auto") return color_mode::automatic;
  if (name == "always") return color_mode::always;
  if (name == "never") return color_mode::never;
  return std::nullopt;
}

// The whole text must be a number in range: "4x" stops before its end, "" and "+4" do not parse,
// "0" is too small, and a number too large for int sets the error.
std::optional<int> jobs_named(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 1 || value > max_jobs) return std::nullopt;
  return value;
}

}  // namespace

parsed_command_line parse_command_line(const std::vector<std::string>& arguments) {
  host_options options;
  std::vector<std::string> positional;
  bool options_ended = false;

  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // The size is tested first, so an empty argument is never indexed. It counts as positional,
    // and so does a lone "-".
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    // Only the first "--" is dropped; a later one is positional.
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") return show_help{};
    if (argument == "--version") return show_version{};

    std::string name = argument;
    std::optional<std::string> value;
    // Split at the first '=': "--filter=a=b" gives the path "a=b", and "--format=" gives an empty
    // value, which is not a missing one.
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    // Checked before a value is taken, so an unknown option is reported as such even when it comes
    // last.
    if (name != "--format" && name != "--color" && name != "--scanner" && name != "--filter" &&
        name != "--jobs")
      return usage_error{"unknown option " + name};
    if (!value) {
      if (index + 1 == arguments.size()) return usage_error{name + " needs a value"};
      // The next argument is taken as it stands, even with a leading dash: "--jobs --help" fails
      // on the value "--help". Moving index on keeps the loop from reading it again.
      value = arguments[++index];
    }

    if (name == "--format") {
      const auto format = format_named(*value);
      if (!format) return usage_error{"--format must be gnu, json or sarif, not \"" + *value + "\""};
      options.format = *format;
    } else if (name == "--color") {
      const auto color = color_named(*value);
      if (!color) return usage_error{"--color must be auto, always or never, not \"" + *value + "\""};
      options.color = *color;
    } else if (name == "--jobs") {
      const auto jobs = jobs_named(*value);
      if (!jobs)
        return usage_error{"--jobs must be a number from 1 to " + std::to_string(max_jobs) +
                           ", not \"" + *value + "\""};
      options.jobs = *jobs;
    } else {
      // Refused in both forms, "--scanner=" and "--scanner" followed by an empty argument.
      if (value->empty()) return usage_error{name + " needs a path"};
      (name == "--scanner" ? options.scanner : options.filter) = *value;
    }
  }

  if (positional.empty()) return usage_error{"missing RULES and PATH"};
  if (positional.size() == 1) return usage_error{"missing PATH to check"};
  // For example, "r.ini a.c --jobs 2 b.c" gives the rules r.ini and the paths a.c and b.c, in that
  // order.
  options.rules = positional.front();
  options.paths.assign(positional.begin() + 1, positional.end());
  return options;
}

std::string usage_text() {
  return "Usage: velmir-host [OPTIONS] RULES PATH...\n"
         "Checks each source file against the rule file RULES and prints the hits.\n"
         "A PATH that is a directory is walked in sorted order; hidden and binary\n"
         "files in it are skipped.\n"
         "\n"
         "Options:\n"
         "  --format gnu|json|sarif   output form (default gnu)\n"
         "  --color auto|always|never colour the gnu form (default auto: on a terminal)\n"
         "  --jobs N                  scanners run ahead at most (default: one per core)\n"
         "  --scanner PATH            the scanner program (default: velmir beside the host)\n"
         "  --filter PATH             the filter library (default: libvelmirdl.so beside\n"
         "                            the host)\n"
         "  --help                    show this help\n"
         "  --version                 show the version\n"
         "\n"
         "Exit status: 0 no hits, 1 hits, 2 the scanner reported a problem or the host\n"
         "failed.\n";
}

}  // namespace velmir::host
