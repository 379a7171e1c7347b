/*
 * Filters a document's hits in place, parsing allow markers only from the lines its hits ask
 * about.
 */
#include "lsp/suppressed_hits.h"

#include <cstdint>
#include <map>

#include "host/walk/allow_marker.h"
#include "lsp/scanner_positions.h"

namespace velmir::lsp {

void drop_suppressed_hits(std::string_view text, std::vector<document_hit>& hits) {
  if (hits.empty()) return;
  const scanner_positions places(text);
  // Many hits share a line: each line is read once.
  std::map<std::int64_t, std::vector<host::allow_marker>> markers_of;
  // Returned references must outlive later insertions, since one test below holds two at once;
  // std::map never moves its elements.
  const auto markers = [&](std::int64_t line) -> const std::vector<host::allow_marker>& {
    auto [found, added] = markers_of.try_emplace(line);
    if (added && line >= 1) found->second = host::allow_markers_in(places.line_text(line));
    return found->second;
  };
  std::erase_if(hits, [&](const document_hit& hit) {
    return host::in_quoted_names(markers(hit.line), hit.column) ||
           host::marker_holding_back(markers(hit.line), markers(hit.line - 1), hit.whole()) != nullptr;
  });
}

}  // namespace velmir::lsp
