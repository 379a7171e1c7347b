// The section of the rule file that a hit's rule was read from, for the
// forms that name it. A hit's text says only "NAME,TEXT. Fix: FIX": it is
// matched with the rule that gives the same text, and a text that the
// filter cut short with the first rule of its name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace velmir::host {

class rule_sections {
 public:
  rule_sections() = default;
  // The run has checked the rule file already: one that does not load
  // leaves the sections unknown.
  static rule_sections load(const std::string& rules_path);

  // Such as "APIS"; empty when no rule has the text's name.
  std::string_view section_of(std::string_view hit_text) const;
  // The rule's full name for the XML forms: "velmir.SECTION.NAME", or
  // "velmir.NAME" where the section is unknown.
  std::string qualified_name(std::string_view hit_text) const;

 private:
  std::unordered_map<std::string, std::string_view> by_text_;
  std::unordered_map<std::string, std::string_view> by_name_;
};

}  // namespace velmir::host
