/*
 * Turns each hit's scanner line and column into a byte offset in the text, then that offset into a
 * line and character in the client's encoding, and appends the result to one growing JSON string.
 * The scanner positions and the line starts are computed once per call and shared by the hits;
 * with no hits neither is computed.
 */
#include "lsp/diagnostics.h"

#include <unordered_map>

#include "lsp/json_rpc.h"
#include "lsp/scanner_positions.h"

namespace velmir::lsp {
namespace {

void append_position(std::string& out, text_position position) {
  out += "{\"line\":";
  out += std::to_string(position.line);
  out += ",\"character\":";
  out += std::to_string(position.character);
  out += '}';
}

}  // namespace

std::string diagnostics_json(std::string_view text, const document_scan& scan, position_encoding encoding) {
  if (scan.hits.empty()) return "[]";
  const scanner_positions places(text);
  const std::vector<std::size_t> starts = line_starts(text);
  // Most hits share their rule with others: each text is escaped once.
  std::unordered_map<std::string_view, std::string> escaped;
  // The keys are views into scan's own strings, so those must outlive the map. The returned
  // reference survives later insertions, as an unordered_map never moves its elements.
  const auto escape = [&](std::string_view value) -> const std::string& {
    auto [found, added] = escaped.try_emplace(value);
    if (added) found->second = json_string(value);
    return found->second;
  };
  std::string out = "[";
  for (const document_hit& hit : scan.hits) {
    // The rule's name is the whole text up to its first comma, as the host's SARIF ruleId.
    const std::string_view name = std::string_view(hit.whole()).substr(0, hit.whole().find(','));
    const std::size_t start = places.offset_of(hit.line, hit.column);
    const std::size_t end = places.advance(start, name.size());
    // Before the first hit, out holds just the bracket and its size is 1, so no comma goes in.
    if (out.size() > 1) out += ',';
    out += "{\"range\":{\"start\":";
    append_position(out, position_of(text, starts, start, encoding));
    out += ",\"end\":";
    append_position(out, position_of(text, starts, end, encoding));
    out += "},\"severity\":2,\"source\":\"velmir\",\"code\":";
    out += escape(name);
    out += ",\"message\":";
    out += escape(hit.text);
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace velmir::lsp
