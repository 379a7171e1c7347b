#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/options/command_line.h"
#include "host/error/host_error.h"
#include "host/error/terminal_text.h"
#include "host/output_flush.h"
#include "host/platform/file_access.h"
#include "host/platform/program_start.h"
#include "host/places/program_places.h"
#include "host/places/scanner_on_path.h"
#include "host/places/this_host_program.h"
#include "host/rules/rule_packs.h"
#include "host/run_host.h"

namespace {

using namespace velmir::host;

constexpr int exit_usage = 2;

// The status of --help, --version and --list-rules: their text must have reached the output.
int flushed_output_status() {
  const host_status why = flush_standard_output();
  if (!why) return 0;
  report_error(*why);
  return exit_usage;
}

const install_layout layout{VELMIR_INSTALL_BINDIR, VELMIR_INSTALL_LIBDIR, VELMIR_INSTALL_DATADIR};

// Names the filter library that the command line left out, the rule
// packs' folder and the scanner's path for a bare --scanner name; an
// error when the host's place is unknown and the filter not given. Without
// --scanner the scanner is velmir's own, in the host's process.
host_status complete_places(host_options& options, const result<std::filesystem::path>& host_program) {
  if (!options.scanner.empty()) {
    const result<std::string> scanner = scanner_on_path(options.scanner, std::getenv("PATH"));
    if (!scanner.ok()) return scanner.error();
    options.scanner = scanner.value();
  }
  if (host_program.ok()) options.rule_packs = utf8_of(default_places(host_program.value(), layout).rule_packs);
  // Another filter may keep state from one file to the next: one instance
  // unless asked for more.
  if (!options.filter.empty()) {
    if (options.filter_instances == 0) options.filter_instances = 1;
    return std::nullopt;
  }
  if (!host_program.ok()) return host_program.error();
  options.filter = utf8_of(default_places(host_program.value(), layout).filter);
  options.own_filter = true;
  return std::nullopt;
}

int list_rule_packs(const result<std::filesystem::path>& host_program) {
  if (!host_program.ok()) {
    report_error(host_program.error());
    return exit_usage;
  }
  const auto lines = pack_listing(default_places(host_program.value(), layout).rule_packs);
  if (!lines.ok()) {
    report_error(lines.error());
    return exit_usage;
  }
  for (const std::string& line : lines.value()) std::printf("%s\n", line.c_str());
  return flushed_output_status();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // First of all: before any file is opened, and while the current folder
    // is still the one the host was started in.
    if (const host_status why = platform::hold_standard_streams()) {
      report_error(*why);
      return exit_usage;
    }
    const auto host_program = this_host_program();
    platform::use_binary_standard_streams();
    report_errors_to_terminal(platform::is_terminal(stderr));
    const parsed_command_line parsed = parse_command_line(platform::command_line_arguments(argc, argv));
    return std::visit(
        [&host_program](const auto& outcome) -> int {
          using kind = std::decay_t<decltype(outcome)>;
          if constexpr (std::is_same_v<kind, show_help>) {
            std::fputs(usage_text().c_str(), stdout);
            return flushed_output_status();
          } else if constexpr (std::is_same_v<kind, show_version>) {
            std::printf("velmir-host %s\n", VELMIR_VERSION);
            return flushed_output_status();
          } else if constexpr (std::is_same_v<kind, list_rules>) {
            return list_rule_packs(host_program);
          } else if constexpr (std::is_same_v<kind, usage_error>) {
            std::fprintf(stderr, "velmir-host: %s (try --help)\n",
                         shown(outcome.message, platform::is_terminal(stderr)).c_str());
            return exit_usage;
          } else {
            host_options options = outcome;
            if (const host_status error = complete_places(options, host_program)) {
              report_error(*error);
              return exit_usage;
            }
            return run_host(options);
          }
        },
        parsed);
  } catch (const std::bad_alloc&) {
    // Unwinding has ended the scanners and removed the private directory.
    std::fputs("velmir-host: out of memory\n", stderr);
    return exit_usage;
  }
}
