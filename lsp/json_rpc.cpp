#include "lsp/json_rpc.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace velmir::lsp {
namespace {

// The code unit of the escape "\uXXXX" at `at`, or none.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  if (at > text.size() || text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  const char* digits = text.data() + at + 2;
  unsigned unit = 0;
  const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
  if (error != std::errc() || end != digits + 4) return std::nullopt;
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The body with each escaped surrogate that lacks its other half written
// as an escaped U+FFFD, of the same length; none when it has no such escape.
std::optional<std::string> mend_lone_surrogates(const std::string& body) {
  std::optional<std::string> mended;
  // Outside strings a backslash is no JSON at all, so every one starts an escape.
  for (std::size_t at = body.find('\\'); at != std::string::npos; at = body.find('\\', at)) {
    const std::optional<unsigned> unit = escaped_unit(body, at);
    if (!unit) {
      at += 2;  // "\\" and the like: the character behind is no escape
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const std::optional<unsigned> next = escaped_unit(body, at + 6);
      if (next && is_low_surrogate(*next)) {
        at += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!mended) mended = body;
      mended->replace(at, 6, "\\ufffd");
    }
    at += 6;
  }
  return mended;
}

}  // namespace

json parse_body(const std::string& body) {
  const std::optional<std::string> mended = mend_lone_surrogates(body);
  return json::parse(mended ? *mended : body, nullptr, false);
}

std::string framed(const json& message) {
  return framed_body(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string framed_body(std::string_view body) {
  // size() counts bytes, as the header must: a two-byte UTF-8 character between quotes makes a
  // body of 4.
  std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  bytes += body;
  return bytes;
}

std::string json_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

json result_reply(const json& id, json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json error_reply(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Carries no id, which is what tells the client not to answer.
json notification(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace velmir::lsp
