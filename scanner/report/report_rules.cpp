#include "scanner/report/report_rules.h"

#include <algorithm>

namespace velmir {

// Rule fields never hold a '\n', so the line end is the only one to write
// as 13 10.
report_rules::report_rules(const rule_table& table) : table_(table) {
  auto fix_of = [](const rule_entry& rule) { return rule.fix ? std::string_view(*rule.fix) : fallback_fix; };
  std::size_t bytes = 0;
  for (const rule_entry& rule : table) bytes += rule.name.size() + rule.text.size() + fix_of(rule).size() + 12;
  messages_.reserve(bytes);
  message_start_.reserve(table.size() + 1);
  for (const rule_entry& rule : table) {
    message_start_.push_back(messages_.size());
    const std::string_view fix = fix_of(rule);
    messages_.append("~").append(rule.name).append(",").append(rule.text);
    messages_.append(". Fix: ").append(fix).append("\r\n");
    longest_name_ = std::max(longest_name_, rule.name.size());
  }
  message_start_.push_back(messages_.size());
}

}  // namespace velmir
