#include "host/rules/rule_join.h"

#include <string_view>

#include "scanner/rules/rule_loader.h"

namespace velmir::host {
namespace {

// The entry line that the loader reads back as this entry. Blanks before a
// name are dropped on loading, so one keeps a name that begins with "["
// from ending the section. A text is never empty when there is a fix.
std::string entry_line(const velmir::rule_entry& entry) {
  std::string line = entry.name.starts_with('[') ? " " + entry.name : entry.name;
  line += "=1";
  if (!entry.text.empty()) line += ";" + entry.text;
  if (entry.fix) line += ";" + *entry.fix;
  return line + "\n";
}

}  // namespace

std::string joined_rule_text(const std::vector<velmir::rule_table>& tables) {
  std::string text;
  for (const char* header : velmir::section_headers) {
    text += std::string(header) + "\n";
    for (const velmir::rule_table& table : tables)
      for (const velmir::rule_entry& entry : table)
        if (std::string_view(entry.section) == header) text += entry_line(entry);
  }
  return text;
}

}  // namespace velmir::host
