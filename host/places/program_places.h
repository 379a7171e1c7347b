// host/places/: where the host program lies and, from that, where its
// scanner and filter library are.
//
// Where the host finds its default filter library and the rule packs:
// beside itself in a build folder, in the installed places once installed. Never in the
// current folder, which belongs to the user, not to velmir.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/error/host_error.h"

namespace velmir::host {

// The install folders relative to the prefix, as configured (GNU names).
struct install_layout {
  std::filesystem::path bindir;
  std::filesystem::path libdir;
  std::filesystem::path datadir;
};

struct program_places {
  std::filesystem::path filter;
  std::filesystem::path rule_packs;  // the folder of the packs' NAME.ini files
};

// The host program's absolute path, from what the system says at start:
// proc_exe is the target of /proc/self/exe, exec_name the path the program
// was started by (AT_EXECFN), start_folder the current folder at start;
// each is empty when it could not be had. A relative exec_name counts from
// start_folder. Fails rather than guess.
result<std::filesystem::path> host_program_path(
    const std::optional<std::string>& proc_exe, const std::optional<std::string>& exec_name,
    const std::optional<std::string>& start_folder);

// host_program must be absolute. Installed when the host's folder is
// PREFIX/bindir and PREFIX/libdir/velmir holds the filter library: the
// packs are then in PREFIX/datadir/velmir/rules. Else both lie beside the
// host, the packs in its folder rules/.
program_places default_places(const std::filesystem::path& host_program, const install_layout& layout);

// The path in the host's own encoding, UTF-8 on every system.
std::string utf8_of(const std::filesystem::path& path);
// And back: a path from the host's UTF-8.
std::filesystem::path path_of(const std::string& utf8);

}  // namespace velmir::host
