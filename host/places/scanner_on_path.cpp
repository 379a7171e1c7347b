/*
 * Turns a bare scanner name into the path of a runnable file by trying each folder of a PATH-like
 * list in order.
 */
#include "host/places/scanner_on_path.h"

#include <string_view>
#include <vector>

#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

#ifdef _WIN32
constexpr char path_list_separator = ';';
#else
constexpr char path_list_separator = ':';
#endif

// A colon also rules a name out, so "c:scan" is given back as a path; so is an empty name.
bool is_bare(const std::string& name) {
  for (const char byte : name)
    if (platform::is_separator(byte) || byte == ':') return false;
  return !name.empty();
}

std::vector<std::string> names_to_try(const std::string& name) {
#ifdef _WIN32
  if (name.find('.') == std::string::npos) return {name + ".exe", name};
#endif
  return {name};
}

}  // namespace

result<std::string> scanner_on_path(const std::string& name, const char* search_path) {
  if (!is_bare(name)) return name;
  // A null search path counts as an empty one and ends in the error.
  std::string_view folders = search_path ? search_path : "";
  while (!folders.empty()) {
    const std::size_t end = folders.find(path_list_separator);
    const std::string folder(folders.substr(0, end));
    // "/a::/b" is cut into "/a", "" and "/b"; the empty one is not absolute and is skipped.
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (!platform::is_absolute(folder)) continue;
    for (const std::string& tried : names_to_try(name)) {
      const std::string candidate = platform::joined(folder, tried);
      if (platform::is_runnable(candidate)) return candidate;
    }
  }
  return host_error("cannot find the scanner " + name +
                    " in the folders of PATH (a bare name is never looked for in the current folder)");
}

}  // namespace velmir::host
