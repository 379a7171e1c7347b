// The rules as the scan's walk and its report use them, set up once per run
// and then read by every scan, from any thread: each entry's message, "~NAME,
// TEXT. Fix: FIX" with its line end, side by side in one buffer, and the
// longest name, by which the pieces of a long line overlap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/rules/rule_table.h"

namespace velmir {

inline constexpr const char* fallback_fix = "Unknown";

class report_rules {
 public:
  // `table` must outlive the set-up. Throws std::bad_alloc.
  explicit report_rules(const rule_table& table);
  report_rules(const report_rules&) = delete;
  report_rules& operator=(const report_rules&) = delete;

  const rule_table& table() const { return table_; }
  std::string_view message(std::size_t entry) const {
    return std::string_view(messages_).substr(message_start_[entry], message_start_[entry + 1] - message_start_[entry]);
  }
  std::size_t longest_name() const { return longest_name_; }

 private:
  const rule_table& table_;
  std::string messages_;
  std::vector<std::size_t> message_start_;  // per entry, into messages_; one more at the end
  std::size_t longest_name_ = 0;
};

}  // namespace velmir
