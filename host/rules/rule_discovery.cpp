/*
 * Climbs from a folder through its parents, testing each for a rule file.
 */
#include "host/rules/rule_discovery.h"

#include <system_error>

namespace velmir::host {

std::optional<std::filesystem::path> nearest_rule_file(std::filesystem::path folder) {
  for (;;) {
    for (const char* name : {"VELMIR.INI", ".velmir.ini"}) {
      std::error_code error;
      if (std::filesystem::is_regular_file(folder / name, error)) return folder / name;
    }
    // The root is its own parent, so the climb must end here.
    if (!folder.has_relative_path()) return std::nullopt;
    folder = folder.parent_path();
  }
}

}  // namespace velmir::host
