#include "host/print/sarif_uri.h"

#include <algorithm>
#include <vector>

#include "host/git/git_work_tree.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones and "/" is percent-encoded, so the URI
// is plain ASCII whatever the file name holds; a drive's ":" stays, as file
// URIs write it ("file:///C:/...").
std::string percent_encoded(std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri;
  const std::size_t drive_colon = platform::is_drive(path.substr(0, path.find('/'))) ? 1 : std::string_view::npos;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const auto c = static_cast<unsigned char>(path[at]);
    if (unreserved(c) || c == '/' || at == drive_colon) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// The names of an absolute path with "." and ".." taken out.
std::vector<std::string_view> names_of(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = std::find_if(path.begin(), path.end(), platform::is_separator) - path.begin();
    const std::string_view name = path.substr(0, slash);
    path = slash == path.size() ? std::string_view() : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  return names;
}

std::string joined(const std::vector<std::string_view>& names, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < names.size(); ++i) {
    if (i > from) path += '/';
    path += names[i];
  }
  return path;
}

}  // namespace

uri_base uri_base_of_this_process() {
  const std::optional<std::string> folder = platform::current_folder();
  if (!folder) return {};
  // A git failure here has been reported by the walk already; the current
  // folder then stands in for the root.
  const result<std::optional<std::string>> top = work_tree_root(".");
  if (top.ok() && top.value()) return {*folder, *top.value()};
  return {*folder, *folder};
}

std::string path_to_read(std::string_view shown_path, const uri_base& base) {
  if (platform::is_absolute(shown_path) || base.current_folder.empty()) return std::string(shown_path);
  return platform::joined(base.current_folder, std::string(shown_path));
}

artifact_uri sarif_uri(std::string_view shown_path, const uri_base& base) {
  const bool absolute = platform::is_absolute(shown_path);
  // Without the current folder a relative path stays as it is.
  if (!absolute && base.current_folder.empty()) return {percent_encoded(shown_path), false};
  const std::string path = path_to_read(shown_path, base);
  const std::vector<std::string_view> names = names_of(path);
  if (!base.root.empty()) {
    const std::vector<std::string_view> root = names_of(base.root);
    bool inside = names.size() > root.size();
    for (std::size_t i = 0; inside && i < root.size(); ++i) inside = names[i] == root[i];
    if (inside) return {percent_encoded(joined(names, root.size())), true};
  }
  return {"file:///" + percent_encoded(joined(names, 0)), false};
}

std::string folder_uri(const std::string& folder) {
  const std::string path = joined(names_of(folder), 0);
  return "file:///" + percent_encoded(path) + (path.empty() ? "" : "/");
}

}  // namespace velmir::host
