// The rules of one run, in the order the scan tries them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmir {

struct rule_entry {
  const char* section;  // the constant header text the entry was read from
  std::string name;     // what the scan looks for; never empty
  std::string text;     // the rule's description
  std::optional<std::string> fix;  // the suggested fix, absent when not given
};

inline constexpr std::size_t rule_table_capacity = 5000;

using rule_table = std::vector<rule_entry>;

}  // namespace velmir
