// host/rules/: which rules a run checks against: the rule file named, the
// packs and files of --rules joined into one, the nearest rule file found
// upward, or the default pack; the language server finds its rule files
// with the same look-up.
//
// The rule file that a folder's code is checked against by convention.
#pragma once

#include <filesystem>
#include <optional>

namespace velmir::host {

// The nearest VELMIR.INI or .velmir.ini in folder or in a folder above it,
// up to the file system's root; VELMIR.INI first where both are.
std::optional<std::filesystem::path> nearest_rule_file(std::filesystem::path folder);

}  // namespace velmir::host
