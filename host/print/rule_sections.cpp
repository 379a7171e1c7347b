/*
 * Finds the rule file section that a hit's rule came from. load() indexes the rules twice, by full
 * hit text and by name. section_of() tries the text first, then the name, and qualified_name()
 * builds the dotted name from the result.
 */
#include "host/print/rule_sections.h"

#include "host/print/sarif_rules.h"
#include "scanner/report/report_line_writer.h"
#include "scanner/rules/rule_loader.h"

namespace velmir::host {
namespace {

// The header's name between its brackets.
std::string_view section_name(const char* header) {
  // "[APIS]" has 6 characters, so substr(1, 4) gives "APIS"; an empty header would make substr
  // throw.
  const std::string_view text(header);
  return text.substr(1, text.size() - 2);
}

}  // namespace

rule_sections rule_sections::load(const std::string& rules_path) {
  rule_sections sections;
  velmir::rule_table table;
  if (velmir::load_rule_file(rules_path.c_str(), table) != velmir::load_status::loaded) return sections;
  for (const velmir::rule_entry& rule : table) {
    const std::string_view section = section_name(rule.section);
    // The scanner's own text of a hit.
    std::string text = rule.name + "," + rule.text + ". Fix: " + rule.fix.value_or(velmir::fallback_fix);
    // emplace keeps an entry that is already there, so the first rule of a name wins. The values
    // are views: the characters behind rule.section must outlive table.
    sections.by_text_.emplace(std::move(text), section);
    sections.by_name_.emplace(rule.name, section);
  }
  return sections;
}

std::string_view rule_sections::section_of(std::string_view hit_text) const {
  if (const auto found = by_text_.find(std::string(hit_text)); found != by_text_.end()) return found->second;
  const auto named = by_name_.find(std::string(split_rule_text(hit_text).id));
  return named == by_name_.end() ? std::string_view() : named->second;
}

std::string rule_sections::qualified_name(std::string_view hit_text) const {
  std::string name = "velmir.";
  if (const std::string_view section = section_of(hit_text); !section.empty()) name.append(section).append(".");
  return name.append(split_rule_text(hit_text).id);
}

}  // namespace velmir::host
