// file: URIs and the paths they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmir::lsp {

// The path of a file: URI ("file:///a%20b" is "/a b"; on Windows
// "file:///C:/a%20b" is "C:/a b"), or nothing for any other URI, one with a
// remote host, one with a broken percent-escape or an escaped byte 0, and on
// Windows one without a drive.
std::optional<std::string> path_of_file_uri(std::string_view uri);

}  // namespace velmir::lsp
