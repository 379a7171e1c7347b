/*
 * Works out the host's own path and, from it, the places of the filter library and the rule packs.
 * host_program_path picks the first usable absolute path, and default_places tests whether that
 * path's folder fits the install layout and falls back to the host's own folder. Only
 * default_places touches the disk.
 */
#include "host/places/program_places.h"

#include <system_error>
#include <vector>

#include "host/platform/shared_library.h"

namespace velmir::host {
namespace {

// PREFIX when folder is PREFIX/bindir.
std::optional<std::filesystem::path> prefix_of(const std::filesystem::path& folder,
                                               const std::filesystem::path& bindir) {
  // A bindir written "bin/" or "./bin" gives the same parts as "bin", as empty and "." parts are
  // dropped.
  std::vector<std::filesystem::path> parts;
  for (const std::filesystem::path& part : bindir.lexically_normal())
    if (!part.empty() && part != ".") parts.push_back(part);
  std::filesystem::path prefix = folder;
  // Compared from the end: folder /usr/bin with bindir "bin" drops "bin" and leaves /usr.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (prefix.filename() != *part) return std::nullopt;
    prefix = prefix.parent_path();
  }
  return prefix;
}

}  // namespace

result<std::filesystem::path> host_program_path(
    const std::optional<std::string>& proc_exe, const std::optional<std::string>& exec_name,
    const std::optional<std::string>& start_folder) {
  if (proc_exe && std::filesystem::path(*proc_exe).is_absolute())
    return std::filesystem::path(*proc_exe).lexically_normal();
  if (exec_name && !exec_name->empty()) {
    const std::filesystem::path name(*exec_name);
    if (name.is_absolute()) return name.lexically_normal();
    // Without an absolute start folder a relative name could not be made absolute, so it ends in
    // the error below.
    if (start_folder && std::filesystem::path(*start_folder).is_absolute())
      return (std::filesystem::path(*start_folder) / name).lexically_normal();
  }
  return host_error(
      "cannot tell where velmir-host lies (/proc/self/exe cannot be read); give --filter");
}

program_places default_places(const std::filesystem::path& host_program, const install_layout& layout) {
  const std::filesystem::path folder = host_program.parent_path();
  if (const auto prefix = prefix_of(folder, layout.bindir)) {
    const std::filesystem::path installed_filter = *prefix / layout.libdir / "velmir" / platform::filter_library_name;
    std::error_code error;
    // With the error code a folder that cannot be read counts as not installed instead of
    // throwing.
    if (std::filesystem::is_regular_file(installed_filter, error))
      return {installed_filter.lexically_normal(), (*prefix / layout.datadir / "velmir" / "rules").lexically_normal()};
  }
  return {folder / platform::filter_library_name, folder / "rules"};
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::filesystem::path path_of(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

}  // namespace velmir::host
