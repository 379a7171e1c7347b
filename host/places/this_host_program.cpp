/*
 * Gathers three facts from the system, hands them to host_program_path to choose from, and then
 * resolves links in the path chosen. A fact that cannot be had is passed on as empty, so one
 * failure does not end the search.
 */
#include "host/places/this_host_program.h"

#include "host/places/program_places.h"

#include <sys/auxv.h>

#include <system_error>

namespace velmir::host {
namespace {

std::optional<std::string> proc_exe_target() {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return target.string();
}

std::optional<std::string> exec_name_at_start() {
  // getauxval gives 0 for a missing entry, which becomes a null pointer here.
  const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> current_folder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return folder.string();
}

}  // namespace

result<std::filesystem::path> this_host_program() {
  auto found = host_program_path(proc_exe_target(), exec_name_at_start(), current_folder());
  // A link to the host leads to the host's own folder, as /proc/self/exe does.
  if (found.ok()) {
    // If resolving fails, the path found before is kept and still returned.
    std::error_code error;
    if (std::filesystem::path resolved = std::filesystem::weakly_canonical(found.value(), error); !error)
      found.value() = resolved;
  }
  return found;
}

}  // namespace velmir::host
