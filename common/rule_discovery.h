// The rule file that a folder's code is checked against by convention:
// the host and the language server find it with this one look-up.
#pragma once

#include <filesystem>
#include <optional>

namespace velmir::common {

// The nearest VELMIR.INI or .velmir.ini in folder or in a folder above it,
// up to the file system's root; VELMIR.INI first where both are.
std::optional<std::filesystem::path> nearest_rule_file(std::filesystem::path folder);

}  // namespace velmir::common
