// Picks the matcher that suits the work; every matcher gives the same hits.
#pragma once

#include <cstddef>
#include <memory>

#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

enum class engine_kind { hash, vectorscan };

// The engine that suits a source of `source_size` bytes.
engine_kind engine_for(const rule_table& table, std::size_t source_size);

// Null when the library cannot serve this machine or table, or was left
// out of the build (VELMIR_HAVE_VECTORSCAN is 0).
std::unique_ptr<matcher> build_engine(engine_kind kind, const rule_table& table);

}  // namespace velmir
