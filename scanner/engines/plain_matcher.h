// The reference search: every entry's name searched through each line in
// table order, resuming one byte behind each hit, with the letter test.
#pragma once

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

class plain_matcher final : public matcher {
 public:
  explicit plain_matcher(const rule_table& table) : table_(table) {}
  // Counts nothing for its caller: it is the reference, not the fast road.
  counted_lines scan(std::string_view block, hit_sink& sink) const override;

 private:
  const rule_table& table_;
};

}  // namespace velmir
