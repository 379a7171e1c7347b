/*
 * Checks how a text is cut into fields when each call names its own delimiters, first with one
 * delimiter used to the end, then with a change on the way.
 */
#include "scanner/rules/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmir::test {
namespace {

std::vector<std::string> fields_of(std::string_view text, std::string_view delimiters) {
  velmir::tokenizer tokens(text);
  std::vector<std::string> fields;
  while (auto field = tokens.next(delimiters)) fields.emplace_back(*field);
  return fields;
}

TEST(Tokenizer, RunsAndLeadingDelimitersNeverGiveEmptyFields) {
  struct Case {
    std::string_view text;
    std::vector<std::string> fields;
  } cases[] = {
      {"a;b;c", {"a", "b", "c"}},
      {";;a;;;b;", {"a", "b"}},
      {";;;", {}},
      {"", {}},
      {" a ; b ", {" a ", " b "}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.text, ";"), c.fields) << c.text;
}

// The first call skips both leading "=" and uses up the one behind Foo, so the next starts at 1.
// From then on "=" is an ordinary byte and x=y stays whole.
TEST(Tokenizer, GoesOnBehindTheDelimiterThatEndedTheLastField) {
  velmir::tokenizer tokens("==Foo=1;x=y;;fix;more");
  EXPECT_EQ(tokens.next("="), "Foo");
  EXPECT_EQ(tokens.next(";"), "1");
  EXPECT_EQ(tokens.next(";"), "x=y");
  EXPECT_EQ(tokens.next(";"), "fix");
  EXPECT_EQ(tokens.next(";"), "more");
  EXPECT_EQ(tokens.next(";"), std::nullopt);
}

}  // namespace
}  // namespace velmir::test
