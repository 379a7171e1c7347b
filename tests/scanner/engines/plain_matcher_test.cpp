/*
 * Scans small hand-written blocks with the plain matcher and compares the whole hit list, order
 * included, with the one expected. table_of numbers the entries by their place in the list, and
 * hits_of collects what the scan reports. Lines and entries count from 0, columns from 1.
 */
#include "scanner/engines/plain_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace velmir::test {
namespace {

using hit = std::tuple<std::size_t, std::size_t, std::size_t>;  // line, entry, column

struct recording_sink : velmir::hit_sink {
  std::vector<hit> hits;
  bool on_hit(std::size_t line, std::size_t entry, std::size_t column) override {
    hits.emplace_back(line, entry, column);
    // True lets the scan go on, so the list holds each hit of the block.
    return true;
  }
};

velmir::rule_table table_of(std::initializer_list<const char*> names) {
  velmir::rule_table table;
  for (const char* name : names) table.push_back({"[APIS]", name, "t", std::nullopt});
  return table;
}

std::vector<hit> hits_of(const velmir::rule_table& table, std::string_view block) {
  velmir::plain_matcher matcher(table);
  recording_sink sink;
  matcher.scan(block, sink);
  return sink.hits;
}

TEST(PlainMatcher, LetterTestPassesOverHitsThatFollowAnAsciiLetter) {
  using namespace std::string_literals;
  // Digits, underscores and bytes above 127 are no letters here. A byte 0 ends the searched text,
  // and the s suffix keeps the bytes behind it in the string.
  struct Case {
    std::string line;
    std::vector<std::size_t> columns;
  } cases[] = {
      {"Foo", {1}},
      {"xFoo", {}},
      {"ZFoo", {}},
      {"1Foo _Foo .Foo \tFoo", {2, 7, 12, 17}},
      {"\x80" "Foo \xff" "Foo", {2, 7}},
      {"FooBar", {1}},
      {"foo FOO", {}},
      {"aFoo Foo", {6}},
      {"Foo Foo", {1, 5}},
      {"Foo\0Foo"s, {1}},
      {"\0Foo"s, {}},
  };
  auto table = table_of({"Foo"});
  for (const auto& c : cases) {
    std::vector<hit> expected;
    for (std::size_t column : c.columns) expected.emplace_back(0, 0, column);
    EXPECT_EQ(hits_of(table, c.line + "\n"), expected) << c.line;
  }
}

TEST(PlainMatcher, OverlappingHitsResumeOneByteBehindTheLastHit) {
  // The second and third hits begin where the search resumed, so no letter test.
  EXPECT_EQ(hits_of(table_of({"AA"}), "AAAA\n"),
            (std::vector<hit>{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}));
  // The pair at column 2 follows x and is passed over; the search resumes at column 3, which gets
  // no letter test.
  EXPECT_EQ(hits_of(table_of({"AA"}), "xAAA\n"), (std::vector<hit>{{0, 0, 3}}));
}

TEST(PlainMatcher, HitsComeByLineThenEntryThenColumn) {
  auto table = table_of({"b", "a ", "a", "a"});
  // Entry 0 at column 4 precedes entry 1 at column 2, equal names each report their hits, and the
  // empty line still counts.
  EXPECT_EQ(hits_of(table, ";a b a\n\n;b;a"),
            (std::vector<hit>{{0, 0, 4}, {0, 1, 2}, {0, 2, 2}, {0, 2, 6}, {0, 3, 2}, {0, 3, 6},
                              {2, 0, 2}, {2, 2, 4}, {2, 3, 4}}));
}

TEST(PlainMatcher, AOneCharacterLastLineIsSearched) {
  EXPECT_EQ(hits_of(table_of({"x"}), "\nx"), (std::vector<hit>{{1, 0, 1}}));
}

}  // namespace
}  // namespace velmir::test
