// The distinct names of a rule table, numbered in the order of their first
// entry, each with the entries that carry it. Engines search each distinct
// name once and hand its hits to every entry of that name. Names are as the
// rule loader gives them: never empty, without '\n' and without byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "scanner/rules/rule_table.h"

namespace velmir {

class literal_set {
 public:
  explicit literal_set(const rule_table& table);

  std::size_t size() const { return names_.size(); }
  std::string_view name(std::uint32_t literal) const { return names_[literal]; }
  // The entries whose name this is, in table order.
  std::span<const std::uint32_t> entries(std::uint32_t literal) const {
    return {entries_.data() + first_entry_[literal], first_entry_[literal + 1] - first_entry_[literal]};
  }
  std::uint32_t literal_of(std::size_t entry) const { return literal_of_entry_[entry]; }
  std::size_t entry_count() const { return literal_of_entry_.size(); }
  bool has_duplicates() const { return entries_.size() > names_.size(); }
  std::size_t longest() const { return longest_; }

  // Whether the letter test drops a hit of `literal` right behind `before`.
  bool letter_test_drops(std::uint32_t literal, unsigned char before) const;
  // Whether it drops the hit of every name right behind `before`.
  bool letter_test_drops_all(unsigned char before) const;

 private:
  std::vector<std::string_view> names_;
  std::vector<std::size_t> first_entry_;      // per literal, into entries_; one more at the end
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> literal_of_entry_;
  std::vector<unsigned char> repeated_byte_;  // per literal; 0 for a name of mixed bytes
  bool repeated_letter_[256] = {};            // some name is this letter repeated
  std::size_t longest_ = 0;
};

}  // namespace velmir
