/*
 * Splits a hit's text into rule name, description and fix, and numbers the rules by first
 * appearance.
 */
#include "host/print/sarif_rules.h"

namespace velmir::host {

rule_text split_rule_text(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return {text, text, std::nullopt};
  const std::string_view rest = text.substr(comma + 1);
  constexpr std::string_view fix_mark = ". Fix: ";
  const std::size_t mark = rest.rfind(fix_mark);
  if (mark == std::string_view::npos) return {text.substr(0, comma), rest, std::nullopt};
  // "f,a. Fix: b. Fix: c" gives "f", "a. Fix: b" and "c".
  return {text.substr(0, comma), rest.substr(0, mark), rest.substr(mark + fix_mark.size())};
}

std::size_t sarif_rule_list::index_of(std::string_view text) {
  const rule_text parts = split_rule_text(text);
  // rules_.size() is read before the push below, so it is the new rule's index; a known name keeps
  // its old one.
  const auto [place, added] = index_.try_emplace(std::string(parts.id), rules_.size());
  if (added) {
    rules_.push_back({std::string(parts.id), std::string(parts.description),
                      parts.fix ? std::optional<std::string>(*parts.fix) : std::nullopt});
  }
  return place->second;
}

}  // namespace velmir::host
