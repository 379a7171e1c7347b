// The JSON-RPC side of the protocol: framing an outgoing message and the
// shapes of replies and notifications.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmir::lsp {

using json = nlohmann::json;

namespace error_code {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
inline constexpr int server_not_initialized = -32002;
}  // namespace error_code

// Header and body, ready to write. Bytes of rule texts or file names that
// are not UTF-8 become U+FFFD, since JSON must be UTF-8.
std::string framed(const json& message);
// The same for a body already written as JSON text.
std::string framed_body(std::string_view body);
// A string as a JSON value, its bytes that are not UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

// A message's body as JSON, discarded when it is not JSON. An escaped
// surrogate without its other half reads as U+FFFD, as an editor shows
// it, instead of making the whole message unreadable.
json parse_body(const std::string& body);

json result_reply(const json& id, json result);
json error_reply(const json& id, int code, const std::string& message);
json notification(const std::string& method, json params);

}  // namespace velmir::lsp
