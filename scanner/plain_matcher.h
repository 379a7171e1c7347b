// The reference search: every entry's name searched through each line in
// table order, resuming one byte behind each hit, with the letter test.
#pragma once

#include "matcher.h"
#include "rule_table.h"

namespace velmir {

class plain_matcher final : public matcher {
 public:
  explicit plain_matcher(const rule_table& table) : table_(table) {}
  void scan(std::string_view block, hit_sink& sink) const override;

 private:
  const rule_table& table_;
};

// A hit is passed over when it follows an ASCII letter, unless it begins
// exactly where the search resumed.
inline bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace velmir
