#include "lsp/allow_action.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "host/walk/allow_marker.h"
#include "lsp/document_changes.h"
#include "lsp/scanner_positions.h"

namespace velmir::lsp {
namespace {

struct comment_style {
  std::string_view extension;
  std::string_view opener;
};

constexpr comment_style comment_styles[] = {
    {".py", "#"},     {".sh", "#"},   {".bash", "#"}, {".rb", "#"},   {".pl", "#"},   {".pm", "#"},
    {".cmake", "#"},  {".yml", "#"},  {".yaml", "#"}, {".toml", "#"}, {".lua", "--"}, {".sql", "--"},
    {".hs", "--"},
};

// By the extension of the document's name, in any case.
std::string_view comment_opener(std::string_view uri) {
  std::string name(uri.substr(uri.rfind('/') + 1));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const comment_style& style : comment_styles)
    if (name.ends_with(style.extension)) return style.opener;
  return "//";
}

std::string string_or_empty(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The rule's name of a diagnostic this server published: source velmir,
// the name as its code and the hit's text "NAME,..." as its message.
std::optional<std::string> rule_of(const json& diagnostic) {
  if (!diagnostic.is_object() || string_or_empty(diagnostic, "source") != "velmir") return std::nullopt;
  std::string name = string_or_empty(diagnostic, "code");
  // A line break or a byte that ends the text would not stay on the line.
  if (name.empty() || name.find_first_of(std::string_view("\n\r\0\x1a", 4)) != std::string::npos) return std::nullopt;
  if (!string_or_empty(diagnostic, "message").starts_with(name + ",")) return std::nullopt;
  return name;
}

// Where the marker goes on the scanner's line that holds `offset`: the
// end of its text, before the CRs of a CR LF; nothing where it would not hold.
std::optional<std::size_t> marker_place(std::string_view text, const scanner_positions& places, std::size_t offset) {
  const std::int64_t line = places.line_at(offset);
  if (line == 0) return std::nullopt;
  std::string_view bytes = places.line_bytes(line);
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  while (bytes.ends_with('\r')) bytes.remove_suffix(1);
  if (bytes.ends_with('\\')) return std::nullopt;
  return static_cast<std::size_t>(bytes.data() - text.data()) + bytes.size();
}

json position_json(text_position position) { return {{"line", position.line}, {"character", position.character}}; }

}  // namespace

json allow_actions(const std::string& uri, std::string_view text, const json& diagnostics, position_encoding encoding) {
  json actions = json::array();
  if (!diagnostics.is_array()) return actions;
  const scanner_positions places(text);
  const std::vector<std::size_t> starts = line_starts(text);
  const std::string_view opener = comment_opener(uri);
  // Of each place and rule, the index of its action.
  std::map<std::pair<std::size_t, std::string>, std::size_t> offered;
  for (const json& diagnostic : diagnostics) {
    const std::optional<std::string> rule = rule_of(diagnostic);
    if (!rule) continue;
    const auto range = diagnostic.find("range");
    if (range == diagnostic.end() || !range->is_object()) continue;
    const std::optional<text_position> start = position_in(*range, "start");
    if (!start) continue;
    const std::optional<std::size_t> place = marker_place(text, places, offset_of(text, starts, *start, encoding));
    if (!place) continue;
    const auto [found, added] = offered.try_emplace({*place, *rule}, actions.size());
    if (!added) {
      actions[found->second]["diagnostics"].push_back(diagnostic);
      continue;
    }
    const json at = position_json(position_of(text, starts, *place, encoding));
    json edit = {{"range", {{"start", at}, {"end", at}}},
                 {"newText", " " + std::string(opener) + " " + host::allow_marker_for(*rule)}};
    actions.push_back({{"title", "Allow " + *rule + " on this line"},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({diagnostic})},
                       {"edit", {{"changes", {{uri, json::array({std::move(edit)})}}}}}});
  }
  return actions;
}

}  // namespace velmir::lsp
