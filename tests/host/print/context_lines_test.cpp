/*
 * Checks the lines that context_lines returns before, at and after a hit. One object answers a
 * series of questions, so the tests also cover what it keeps between calls: going forward, asking
 * again, going back and changing files. The helper around turns each answer into one text.
 */
#include "host/print/context_lines.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The lines around a hit as "N:TEXT", with "-" for a line the file lacks.
std::string around(context_lines& lines, const std::string& path, std::int64_t number) {
  // There are three outcomes: an error, a null pointer for a file that is not regular, and a
  // context in which each line may be missing.
  const result<const hit_context*> found = lines.around(path, number);
  if (!found.ok()) return "error: " + found.error().message();
  if (found.value() == nullptr) return "not regular";
  const auto shown = [](const numbered_line* line) {
    return line == nullptr ? std::string("-") : std::to_string(line->number) + ":" + line->text;
  };
  return shown(found.value()->before) + " " + shown(found.value()->line) + " " + shown(found.value()->after);
}

TEST(ContextLines, GivesTheLinesAroundEachHitInAnyOrder) {
  scratch_dir dir;
  // The literal is split after \x1a because the f of "five" would otherwise be read as another hex
  // digit.
  const std::string path = dir.write("a.c", "one\r\ntwo\nthree\nfour\x1a" "five\n");
  context_lines lines;
  const std::pair<std::int64_t, std::string> asked[] = {
      {1, "- 1:one 2:two"},
      {1, "- 1:one 2:two"},  // a second hit on the line
      {3, "2:two 3:three 4:four"},
      {4, "3:three 4:four -"},     // byte 26 ends the file
      {2, "1:one 2:two 3:three"},  // back: read again from the start
      {5, "error: a hit on line 5, past the end of " + path},
      {0, "error: a hit on line 0 of " + path},
  };
  for (const auto& [number, expected] : asked) EXPECT_EQ(around(lines, path, number), expected) << "line " << number;
}

TEST(ContextLines, StartOverForAnotherFile) {
  scratch_dir dir;
  const std::string a = dir.write("a.c", "a1\na2\n");
  const std::string b = dir.write("b.c", "b1\n");
  context_lines lines;
  EXPECT_EQ(around(lines, a, 2), "1:a1 2:a2 -");
  EXPECT_EQ(around(lines, b, 1), "- 1:b1 -");
  // Going back to the first file must give its own lines again, not those of b.c.
  EXPECT_EQ(around(lines, a, 1), "- 1:a1 2:a2");
}

TEST(ContextLines, AFileThatIsNotRegularHasNoLines) {
  context_lines lines;
  EXPECT_EQ(around(lines, "/dev/null", 1), "not regular");
}

}  // namespace
}  // namespace velmir::test
