/*
 * Gives any non-empty table a plain_matcher, whatever the source size, and an empty one null.
 */
#include "engine_choice.h"

#include "plain_matcher.h"

namespace velmir {

std::unique_ptr<matcher> choose_matcher(const rule_table& table, std::size_t /*source_size*/) {
  if (table.empty()) return nullptr;
  return std::make_unique<plain_matcher>(table);
}

}  // namespace velmir
