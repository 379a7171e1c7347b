/*
 * Finds the running host's own path and, from it, the filter library's. The path comes from
 * /proc/self/exe, else from the name the program was executed by, joined to the current folder if
 * relative. An installed layout is tried before the host's own folder.
 */
#include "host/program_places.h"

#include <sys/auxv.h>

#include <system_error>
#include <vector>

namespace velmir::host {
namespace {

constexpr const char* filter_name = "libvelmirdl.so";

std::optional<std::string> proc_exe_target() {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return target.string();
}

std::optional<std::string> exec_name_at_start() {
  const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

// A relative name was resolved from the folder at the start, so this holds only while the process
// has not changed folder.
std::optional<std::string> current_folder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return folder.string();
}

// PREFIX when folder is PREFIX/bindir.
std::optional<std::filesystem::path> prefix_of(const std::filesystem::path& folder,
                                               const std::filesystem::path& bindir) {
  // A trailing slash in bindir leaves an empty last part, which would match no folder name.
  std::vector<std::filesystem::path> parts;
  for (const std::filesystem::path& part : bindir.lexically_normal())
    if (!part.empty() && part != ".") parts.push_back(part);
  std::filesystem::path prefix = folder;
  // Compares from the last part back: /opt/v/usr/bin with usr/bin drops bin, then usr, and gives
  // /opt/v. An empty bindir gives folder itself.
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
  // With ./out/velmir-host started in /src, this gives /src/out/velmir-host.
  if (exec_name && !exec_name->empty()) {
    const std::filesystem::path name(*exec_name);
    if (name.is_absolute()) return name.lexically_normal();
    if (start_folder && std::filesystem::path(*start_folder).is_absolute())
      return (std::filesystem::path(*start_folder) / name).lexically_normal();
  }
  return host_error(
      "cannot tell where velmir-host lies (/proc/self/exe cannot be read); give --filter");
}

result<std::filesystem::path> this_host_program() {
  auto found = host_program_path(proc_exe_target(), exec_name_at_start(), current_folder());
  // A link to the host leads to the host's own folder, as /proc/self/exe does.
  if (found.ok()) {
    // On an error the unresolved path is kept.
    std::error_code error;
    if (std::filesystem::path resolved = std::filesystem::weakly_canonical(found.value(), error); !error)
      found.value() = resolved;
  }
  return found;
}

program_places default_places(const std::filesystem::path& host_program, const install_layout& layout) {
  const std::filesystem::path folder = host_program.parent_path();
  if (const auto prefix = prefix_of(folder, layout.bindir)) {
    // For /usr/bin/velmir-host with bindir bin and libdir lib: /usr/lib/velmir/libvelmirdl.so. An
    // absolute libdir replaces the prefix.
    const std::filesystem::path installed_filter = *prefix / layout.libdir / "velmir" / filter_name;
    std::error_code error;
    if (std::filesystem::is_regular_file(installed_filter, error))
      return {installed_filter.lexically_normal()};
  }
  // Not checked for existence.
  return {folder / filter_name};
}

}  // namespace velmir::host
