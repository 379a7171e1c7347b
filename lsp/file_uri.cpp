/*
 * Turns a file URI into a local path, or nothing when it names another host, has a broken escape
 * or holds a zero byte. The query and fragment are cut before decoding, so an escaped %3F stays
 * part of the path.
 */
#include "lsp/file_uri.h"

namespace velmir::lsp {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return std::nullopt;
  uri.remove_prefix(scheme.size());
  constexpr std::string_view local_host = "localhost";
  if (uri.substr(0, local_host.size()) == local_host) uri.remove_prefix(local_host.size());
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string path;
  for (std::size_t at = 0; at < uri.size(); ++at) {
    if (uri[at] != '%') {
      path += uri[at];
      continue;
    }
    // Both digits must lie within the URI: %20 gives 2 * 16 + 0 = 32, a space, while a trailing %2
    // is refused.
    const int high = at + 2 < uri.size() ? hex_value(uri[at + 1]) : -1;
    const int low = high >= 0 ? hex_value(uri[at + 2]) : -1;
    // A path cannot hold byte 0: the system would read a shorter one.
    if (low < 0 || high * 16 + low == 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    at += 2;
  }
#ifdef _WIN32
  // file:///C:/x names C:/x; a path without a drive names none.
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Checked after decoding, so a drive's colon written as %3A is accepted too.
  if (path.size() < 3 || !is_letter(path[1]) || path[2] != ':') return std::nullopt;
  path.erase(0, 1);
#endif
  return path;
}

}  // namespace velmir::lsp
