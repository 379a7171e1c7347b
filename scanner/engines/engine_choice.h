// Picks the matcher that suits the work; every matcher gives the same hits.
#pragma once

#include <cstddef>
#include <memory>

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

// Null when there is nothing to search for.
std::unique_ptr<matcher> choose_matcher(const rule_table& table, std::size_t source_size);

}  // namespace velmir
