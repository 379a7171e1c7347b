/*
 * Runs a table of rule texts through split_rule_text and compares the id, description and optional
 * fix it returns, printing the input text when a part differs.
 */
#include "host/print/sarif_rules.h"

#include <gtest/gtest.h>

namespace velmir::test {
namespace {

using namespace velmir::host;

struct split_case {
  std::string_view text;
  std::string_view id;
  std::string_view description;
  // Empty where the text holds no ". Fix: " at all; an empty string where the marker is there with
  // nothing behind it.
  std::optional<std::string_view> fix;
};

TEST(SplitRuleText, NameDescriptionAndFix) {
  // The first comma ends the id, so "N,a, b. Fix: c, d" keeps "a, b" whole.
  const split_case cases[] = {
      {"strcpy(,copies without a bound on the target. Fix: use snprintf() or memcpy() with the size",
       "strcpy(", "copies without a bound on the target", "use snprintf() or memcpy() with the size"},
      {"NAME,TEXT. Fix: Unknown", "NAME", "TEXT", "Unknown"},
      // A description that says ". Fix: " itself.
      {"N,Old. Fix: was X. Fix: Y", "N", "Old. Fix: was X", "Y"},
      {"N,a, b. Fix: c, d", "N", "a, b", "c, d"},
      {"N,. Fix: ", "N", "", ""},
      // Cut short by the filter before the fix.
      {"N,a long text......", "N", "a long text......", std::nullopt},
      {"no comma", "no comma", "no comma", std::nullopt},
      {",x. Fix: y", "", "x", "y"},
  };
  for (const split_case& test : cases) {
    const rule_text got = split_rule_text(test.text);
    EXPECT_EQ(got.id, test.id) << test.text;
    EXPECT_EQ(got.description, test.description) << test.text;
    EXPECT_EQ(got.fix, test.fix) << test.text;
  }
}

}  // namespace
}  // namespace velmir::test
