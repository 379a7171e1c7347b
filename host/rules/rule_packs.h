// The rule packs shipped with velmir: ordinary rule files NAME.ini in one
// folder (program_places.h), each opening with a line "NAME: purpose".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/error/host_error.h"

namespace velmir::host {

// The pack that a folder is checked against when no rule file is found.
inline constexpr const char* default_pack = "c-unsafe";

// A word of letters, digits, "-" and "_" names a pack; anything else (with
// a "/" or a ".") is a rule file's path.
bool is_pack_name(std::string_view value);

// The rule file of the pack `name` in `folder`. Fails naming the packs
// there when there is none of that name, and naming the path expected when
// it is one that velmir ships (`shipped`) but the file is missing.
result<std::string> pack_file(const std::string& name, const std::filesystem::path& folder,
                              const std::vector<std::string>& shipped);

// The packs velmir ships, as this build knows them.
std::vector<std::string> shipped_packs();

// One line per pack in `folder`, by name: the name, the entry count and
// the pack's purpose. Fails on a pack that does not load.
result<std::vector<std::string>> pack_listing(const std::filesystem::path& folder);

}  // namespace velmir::host
