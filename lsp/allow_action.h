// The quick fix for a diagnostic of ours: "Allow NAME on this line", an
// edit that appends  // velmir: allow "NAME"  to the end of the line the
// hit is on, so that the host and the server hold that rule's hits there
// back (a hit that the marker's own text makes is on the same line, and
// held back too). The comment starts with # for a document whose name
// ends in .py, .sh, .bash, .rb, .pl, .pm, .cmake, .yml, .yaml or .toml,
// with -- for .lua, .sql or .hs, and with // for any other.
//
// No fix is offered where the marker would not hold: on a line that holds
// a byte 0 (the host reads a line no further) or that ends in a backslash
// (the comment would end the line's continuation).
#pragma once

#include <string>
#include <string_view>

#include "lsp/json_rpc.h"
#include "lsp/text_positions.h"

namespace velmir::lsp {

// The CodeAction array for a request's context.diagnostics on the document
// `uri` with `text`: one action per rule and line, the others' diagnostics
// passed over.
json allow_actions(const std::string& uri, std::string_view text, const json& diagnostics, position_encoding encoding);

}  // namespace velmir::lsp
