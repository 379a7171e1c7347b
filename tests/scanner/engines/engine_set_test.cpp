// Which engine a run's sources get: Vectorscan once the run's bytes in all
// win its build back, whether they came in one source, in many small ones,
// or were announced, and then for sources of every size; never where the
// hash engine scans faster.
#include "scanner/engines/engine_set.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/engines/hash_matcher.h"

namespace velmir::test {
namespace {

using velmir::rule_table;

rule_table table_of(std::size_t names) {
  rule_table table;
  for (std::size_t i = 0; i < names; ++i) table.push_back({"[APIS]", "name" + std::to_string(i), "text", std::nullopt});
  return table;
}

constexpr std::size_t kib = 1 << 10;
constexpr std::size_t mib = 1 << 20;

struct run_case {
  const char* what;
  std::size_t names;
  std::size_t announced;        // told to expect_bytes before the scans
  std::size_t sources, source_size;
  bool last_takes_vectorscan;  // the source after them, of 1 KiB
};

const run_case cases[] = {
    {"a few small sources take the hash engine", 50, 0, 10, 10 * kib, false},
    {"enough small sources in all build Vectorscan", 50, 0, 2000, 10 * kib, true},
    {"announced bytes build it before the first source", 50, 1000 * mib, 0, 0, true},
    {"too few announced bytes do not", 50, 1 * mib, 0, 0, false},
    {"a large source builds it for the small ones after", 50, 0, 1, 500 * mib, true},
    {"the hash engine scans more names faster, however many bytes", 1500, 1000 * mib, 1, 500 * mib, false},
};

// A build without Vectorscan gives every source the hash engine.
TEST(EngineSet, VectorscanOnceTheRunsBytesWinItsBuildBack) {
  if (VELMIR_HAVE_VECTORSCAN && !velmir::build_engine(velmir::engine_kind::vectorscan, table_of(1)))
    GTEST_SKIP() << "Vectorscan cannot build on this machine";
  for (const run_case& tried : cases) {
    const rule_table table = table_of(tried.names);
    const velmir::engine_set engines(table);
    engines.expect_bytes(tried.announced);
    for (std::size_t i = 0; i < tried.sources; ++i) ASSERT_NE(engines.for_source(tried.source_size), nullptr);
    const velmir::matcher* last = engines.for_source(kib);
    ASSERT_NE(last, nullptr) << tried.what;
    const bool vectorscan = dynamic_cast<const velmir::hash_matcher*>(last) == nullptr;
    EXPECT_EQ(vectorscan, VELMIR_HAVE_VECTORSCAN && tried.last_takes_vectorscan) << tried.what;
  }
}

TEST(EngineSet, AnEmptyTableHasNothingToSearchFor) {
  const rule_table empty;
  const velmir::engine_set engines(empty);
  engines.expect_bytes(1000 * mib);
  EXPECT_EQ(engines.for_source(500 * mib), nullptr);
}

}  // namespace
}  // namespace velmir::test
