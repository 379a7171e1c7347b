/*
 * Reads positions out of the protocol's JSON and edits a document's text with them. apply_change
 * checks the whole change before it touches the text, turning both ends of the range into byte
 * offsets first.
 */
#include "lsp/document_changes.h"

namespace velmir::lsp {

std::optional<text_position> position_in(const json& range, const char* end) {
  const auto found = range.find(end);
  if (found == range.end() || !found->is_object()) return std::nullopt;
  const auto line = found->find("line"), character = found->find("character");
  // A number written as 3.0 is not an integer here and makes the position malformed.
  if (line == found->end() || character == found->end() || !line->is_number_integer() ||
      !character->is_number_integer())
    return std::nullopt;
  return text_position{line->get<std::int64_t>(), character->get<std::int64_t>()};
}

std::optional<std::string> apply_change(std::string& text, const json& change, position_encoding encoding) {
  if (!change.is_object()) return "a content change that is not an object";
  const auto new_text = change.find("text");
  if (new_text == change.end() || !new_text->is_string()) return "a content change without its text";
  const auto range = change.find("range");
  // Only an absent range means the whole text; a null one goes on and is refused as malformed.
  if (range == change.end()) {
    text = new_text->get<std::string>();
    return std::nullopt;
  }
  const std::optional<text_position> start = position_in(*range, "start"), end = position_in(*range, "end");
  if (!start || !end) return "a content change with a malformed range";
  const std::vector<std::size_t> starts = line_starts(text);
  const std::size_t from = offset_of(text, starts, *start, encoding);
  const std::size_t to = offset_of(text, starts, *end, encoding);
  if (to < from) return "a content change whose range ends before it starts";
  // Equal offsets insert without removing. With "abc", from 1, to 2 and new text "XY", the result
  // is "aXYc".
  text.replace(from, to - from, new_text->get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace velmir::lsp
