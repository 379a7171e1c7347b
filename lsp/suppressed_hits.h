// The inline suppressions of a document (host/allow_marker.h) applied to
// its hits, as velmir-host's gate applies them to a file's: the markers are
// read from the scanner's lines of the text in memory.
#pragma once

#include <string_view>
#include <vector>

#include "lsp/document_hits.h"

namespace velmir::lsp {

// Drops the hits that a marker on their own line or the line before holds
// back, and those in a marker's own quoted names; `text` is the text that
// was scanned.
void drop_suppressed_hits(std::string_view text, std::vector<document_hit>& hits);

}  // namespace velmir::lsp
