// The engine choice weighs Vectorscan by the names its database holds: each
// distinct name once, however many entries share it.
#include <gtest/gtest.h>

#include <string>

#include "scanner/engines/engine_choice.h"
#include "scanner/engines/hash_matcher.h"
#if VELMIR_HAVE_VECTORSCAN
#include "scanner/engines/vectorscan_matcher.h"
#endif

namespace velmir::test {
namespace {

using velmir::rule_table;

// `entries` entries that share `names` distinct names in turn.
rule_table table_sharing(std::size_t entries, std::size_t names) {
  rule_table table;
  for (std::size_t i = 0; i < entries; ++i)
    table.push_back({"[APIS]", "name" + std::to_string(i % names), "text", std::nullopt});
  return table;
}

struct choice_case {
  const char* what;
  std::size_t entries;
  std::size_t names;
  std::size_t source_size;
  bool vectorscan;
};

const choice_case cases[] = {
    {"a small source takes the hash engine", 10, 10, 1000, false},
    {"more names than Vectorscan serves well", 2000, 2000, 1'000'000'000, false},
    {"2000 entries of 2 names are 2 names", 2000, 2, 100'000'000, true},
    {"40 names build quickly enough for 10 MB, however many entries", 400, 40, 10'000'000, true},
    {"400 names do not win their build back on 10 MB", 400, 400, 10'000'000, false},
};

#if VELMIR_HAVE_VECTORSCAN
TEST(EngineChoice, VectorscanIsWeighedByDistinctNames) {
  if (!velmir::vectorscan_matcher::build(table_sharing(1, 1)))
    GTEST_SKIP() << "Vectorscan cannot build on this machine";
  for (const choice_case& tried : cases) {
    const rule_table table = table_sharing(tried.entries, tried.names);
    EXPECT_EQ(velmir::engine_for(table, tried.source_size) == velmir::engine_kind::vectorscan, tried.vectorscan)
        << tried.what;
  }
}
#else
// A build without Vectorscan takes the hash engine for every source.
TEST(EngineChoice, WithoutVectorscanEverySourceTakesTheHashEngine) {
  for (const choice_case& tried : cases) {
    const rule_table table = table_sharing(tried.entries, tried.names);
    EXPECT_EQ(velmir::engine_for(table, tried.source_size), velmir::engine_kind::hash) << tried.what;
  }
  EXPECT_EQ(velmir::build_engine(velmir::engine_kind::vectorscan, table_sharing(1, 1)), nullptr);
}
#endif

}  // namespace
}  // namespace velmir::test
