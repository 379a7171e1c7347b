// The scanner with its engine choice replaced: always the plain search, so
// the benchmark can set the reference beside the fast engines. This
// definition takes the place of the library's.
#include "scanner/engines/engine_choice.h"
#include "scanner/engines/plain_matcher.h"

namespace velmir {

std::unique_ptr<matcher> choose_matcher(const rule_table& table, std::size_t) {
  if (table.empty()) return nullptr;
  return std::make_unique<plain_matcher>(table);
}

}  // namespace velmir
