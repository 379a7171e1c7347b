#include "lsp/suppressed_hits.h"

#include <cstdint>
#include <map>

#include "common/allow_marker.h"
#include "lsp/scanner_positions.h"

namespace velmir::lsp {

void drop_suppressed_hits(std::string_view text, std::vector<document_hit>& hits) {
  if (hits.empty()) return;
  const scanner_positions places(text);
  // Many hits share a line: each line is read once.
  std::map<std::int64_t, std::vector<common::allow_marker>> markers_of;
  const auto markers = [&](std::int64_t line) -> const std::vector<common::allow_marker>& {
    auto [found, added] = markers_of.try_emplace(line);
    if (added && line >= 1) found->second = common::allow_markers_in(places.line_text(line));
    return found->second;
  };
  std::erase_if(hits, [&](const document_hit& hit) {
    return common::in_quoted_names(markers(hit.line), hit.column) ||
           common::marker_holding_back(markers(hit.line), markers(hit.line - 1), hit.whole()) != nullptr;
  });
}

}  // namespace velmir::lsp
