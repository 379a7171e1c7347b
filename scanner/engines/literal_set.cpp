/*
 * Numbers the distinct names by first appearance, groups the entry indexes by that number, and
 * notes which names are one byte repeated. The constructor fills all of this; the two letter tests
 * only read those notes. names_ holds views, so the characters behind the table's names must
 * outlive the set.
 */
#include "scanner/engines/literal_set.h"

#include <algorithm>
#include <unordered_map>

#include "scanner/engines/letter_test.h"

namespace velmir {

namespace {

// The byte that the whole name repeats, or 0 (never a letter) for any other
// name; names hold no byte 0.
unsigned char repeated_byte(std::string_view name) {
  bool uniform = name.find_first_not_of(name.front()) == std::string_view::npos;
  return uniform ? static_cast<unsigned char>(name.front()) : 0;
}

}  // namespace

literal_set::literal_set(const rule_table& table) {
  std::unordered_map<std::string_view, std::uint32_t> number_of;
  number_of.reserve(table.size());
  literal_of_entry_.reserve(table.size());
  for (const rule_entry& entry : table) {
    // A name seen before adds nothing and yields the number it got first.
    auto [at, added] = number_of.try_emplace(entry.name, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(entry.name);
    literal_of_entry_.push_back(at->second);
  }
  // Group the entries by literal; table order within each group.
  first_entry_.assign(names_.size() + 1, 0);
  // Names a, b, a give counts 0, 2, 1, summed below to 0, 2, 3; entries_ becomes 0, 2, 1, so
  // literal 0 owns the first two slots.
  for (std::uint32_t literal : literal_of_entry_) ++first_entry_[literal + 1];
  for (std::size_t literal = 0; literal < names_.size(); ++literal) {
    first_entry_[literal + 1] += first_entry_[literal];
  }
  entries_.resize(table.size());
  std::vector<std::size_t> next(first_entry_.begin(), first_entry_.end() - 1);
  for (std::size_t entry = 0; entry < table.size(); ++entry) {
    entries_[next[literal_of_entry_[entry]]++] = static_cast<std::uint32_t>(entry);
  }
  repeated_byte_.reserve(names_.size());
  for (std::string_view name : names_) {
    unsigned char repeated = repeated_byte(name);
    repeated_byte_.push_back(repeated);
    if (is_ascii_letter(repeated)) repeated_letter_[repeated] = true;
    longest_ = std::max(longest_, name.size());
  }
}

bool literal_set::letter_test_drops(std::uint32_t literal, unsigned char before) const {
  return velmir::letter_test_drops(before, repeated_byte_[literal]);
}

bool literal_set::letter_test_drops_all(unsigned char before) const {
  // With the names aa and b, a hit of aa right behind an a may be kept, so the answer for a is
  // false.
  return is_ascii_letter(before) && !repeated_letter_[before];
}

}  // namespace velmir
