// A document's hits as the protocol's diagnostics.
#pragma once

#include <string>
#include <string_view>

#include "lsp/document_hits.h"
#include "lsp/text_positions.h"

namespace velmir::lsp {

// The JSON array of diagnostics: one Warning per hit, over the rule's name
// where the scanner found it in `text` (the text that was scanned), with
// the rule's name as its code and the host's text as its message. Written
// directly as text: a document may have thousands of hits, and building
// them as JSON values first costs more than the scan.
std::string diagnostics_json(std::string_view text, const document_scan& scan, position_encoding encoding);

}  // namespace velmir::lsp
