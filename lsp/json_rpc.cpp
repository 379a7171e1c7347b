/*
 * Builds outgoing JSON-RPC 2.0 messages as json values and turns them into bytes with a
 * Content-Length header.
 */
#include "lsp/json_rpc.h"

namespace velmir::lsp {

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
