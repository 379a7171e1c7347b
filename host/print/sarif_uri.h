// The URIs of a SARIF log. A file inside the root folder gets a URI
// relative to it, with the base id %SRCROOT% that the log's run describes,
// so that a service can tie it to the repository; any other file gets an
// absolute file URI.
#pragma once

#include <string>
#include <string_view>

namespace velmir::host {

inline constexpr const char* source_root_id = "%SRCROOT%";

struct uri_base {
  std::string current_folder;  // absolute; where a relative path starts; empty when unknown
  std::string root;            // absolute; the folder of %SRCROOT%; empty when unknown
};

// The root: the top folder of the current folder's git work tree, or the
// current folder outside one.
uri_base uri_base_of_this_process();

struct artifact_uri {
  std::string uri;
  bool under_root;  // relative to %SRCROOT%
};

// Of a path as the host shows it. Paths are compared as written, with "."
// and ".." taken out, not by following links.
artifact_uri sarif_uri(std::string_view shown_path, const uri_base& base);

// The absolute file URI of a folder, ending in "/".
std::string folder_uri(const std::string& folder);

// Where the host reads a shown path.
std::string path_to_read(std::string_view shown_path, const uri_base& base);

}  // namespace velmir::host
