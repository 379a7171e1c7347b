// didChange's content changes applied to a document's text, and the
// positions of the protocol's ranges.
#pragma once

#include <optional>
#include <string>

#include "lsp/json_rpc.h"
#include "lsp/text_positions.h"

namespace velmir::lsp {

// The "start" or "end" (`end`) of a Range; nothing when it is malformed.
std::optional<text_position> position_in(const json& range, const char* end);

// Applies one change: with a range, its text replaces that range (in the
// negotiated encoding); without, it is the whole new text. Returns what is
// wrong with a malformed change, which leaves the text as it was.
std::optional<std::string> apply_change(std::string& text, const json& change, position_encoding encoding);

}  // namespace velmir::lsp
