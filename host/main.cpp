#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/command_line.h"
#include "host/run_host.h"

namespace {

constexpr int exit_usage = 2;

std::string own_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

// The status of --help and --version: their text must have reached the output.
int flushed_output_status() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "velmir-host: cannot write the output: %s\n", std::strerror(errno));
  return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmir::host;
  try {
    const parsed_command_line parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    return std::visit(
        [](const auto& outcome) -> int {
          using kind = std::decay_t<decltype(outcome)>;
          if constexpr (std::is_same_v<kind, show_help>) {
            std::fputs(usage_text().c_str(), stdout);
            return flushed_output_status();
          } else if constexpr (std::is_same_v<kind, show_version>) {
            std::printf("velmir-host %s\n", VELMIR_VERSION);
            return flushed_output_status();
          } else if constexpr (std::is_same_v<kind, usage_error>) {
            std::fprintf(stderr, "velmir-host: %s (try --help)\n", outcome.message.c_str());
            return exit_usage;
          } else {
            return run_host(outcome, own_folder());
          }
        },
        parsed);
  } catch (const std::bad_alloc&) {
    // Unwinding has ended the scanners and removed the private directory.
    std::fputs("velmir-host: out of memory\n", stderr);
    return exit_usage;
  }
}
