/*
 * Checks that a git diff is turned into the set of lines that are new in each file.
 * unified_diff_reader is given the output in pieces through feed, records what it finds in a
 * changed_lines, and is closed with finish, which reports output that stopped too early. The table
 * covers diffs that must be understood, and the tests after it cover output that must be refused.
 * The last test fills a changed_lines directly, without a reader.
 */
#include "host/gate/unified_diff.h"

#include <gtest/gtest.h>

namespace velmir::test {
namespace {

using namespace velmir::host;

// Reads diff whole, then in pieces of every size from 1 byte: the lines
// found must not depend on where the pipe cut the output.
changed_lines read_in_pieces(const std::string& diff, std::size_t piece) {
  changed_lines lines;
  // The reader fills lines as it goes, so lines has to outlive it. finish must come after the last
  // feed, as only then is a half-read hunk or line known to be an error.
  unified_diff_reader reader(lines);
  for (std::size_t at = 0; at < diff.size(); at += piece) {
    const host_status why = reader.feed(std::string_view(diff).substr(at, piece));
    EXPECT_FALSE(why) << why->message();
  }
  const host_status why = reader.finish();
  EXPECT_FALSE(why) << why->message();
  return lines;
}

struct new_line_case {
  const char* name;
  std::string diff;
  std::string path;
  std::vector<std::int64_t> new_lines, old_lines;  // of path, up to line 12
};

void PrintTo(const new_line_case& c, std::ostream* out) { *out << c.name; }

// A count left out of a hunk header means 1, and +2,0 adds no line. In the hunk with context, the
// new side runs a=1, X=2, c=3, the blank line=4, Y=5, Z=6, f=7: context moves the number on,
// removed lines do not, and only 2, 5 and 6 are new. In the hunk that looks like headers, "+++
// b/x.c" is the added text "++ b/x.c", and the counts 2 and 3 keep it from being taken as a file
// name. The backslash line counts for neither side.
const new_line_case new_line_cases[] = {
    {"ChangedAndAddedLines",
     "diff --git a/src/a.c b/src/a.c\nindex 1..2 100644\n--- a/src/a.c\n+++ b/src/a.c\n"
     "@@ -2 +2 @@ int f()\n-old\n+new\n@@ -5,0 +6,2 @@\n+x\n+y\n",
     "src/a.c",
     {2, 6, 7},
     {1, 3, 5, 8}},
    {"APureDeletionAddsNoLine",
     "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -3,2 +2,0 @@\n-gone\n-gone too\n",
     "a.c",
     {},
     {2, 3}},
    {"ARenamedFileCountsOnlyItsChangedLinesUnderItsNewName",
     "diff --git a/old.c b/new.c\nsimilarity index 66%\nrename from old.c\nrename to new.c\n"
     "--- a/old.c\n+++ b/new.c\n@@ -2,0 +3 @@ y\n+z\n",
     "new.c",
     {3},
     {1, 2}},
    {"AQuotedNameWithSpaceOctalAndEscapesAndGitsTab",
     "diff --git \"a/sp ace\\303\\251\\t\\\"q\\\"\\\\.c\" \"b/sp ace\\303\\251\\t\\\"q\\\"\\\\.c\"\n"
     "--- \"a/sp ace\\303\\251\\t\\\"q\\\"\\\\.c\"\t\n+++ \"b/sp ace\\303\\251\\t\\\"q\\\"\\\\.c\"\t\n"
     "@@ -1 +1 @@\n-a\n+b\n",
     "sp ace\303\251\t\"q\"\\.c",
     {1},
     {2}},
    {"AnUnquotedNameWithASpaceLosesGitsTab",
     "diff --git a/my file.c b/my file.c\n--- a/my file.c\t\n+++ b/my file.c\t\n@@ -0,0 +1 @@\n+x\n",
     "my file.c",
     {1},
     {2}},
    // With -U0 a hunk's lines can read like headers: the counts of the
    // hunk header, not the look of a line, say where it ends.
    {"HunkLinesThatLookLikeHeadersAreContent",
     "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -1,2 +1,3 @@\n---- a/x.c\n-+++ b/x.c\n"
     "+++ b/x.c\n+@@ -1 +9,4 @@\n+diff --git a/x.c b/x.c\n\\ No newline at end of file\n",
     "a.c",
     {1, 2, 3},
     {4, 9}},
    {"LinesOfAFileDeletedSinceBelongToNoFile",
     "diff --git a/gone.c b/gone.c\ndeleted file mode 100644\n--- a/gone.c\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n"
     "diff --git a/kept.c b/kept.c\n--- a/kept.c\n+++ b/kept.c\n@@ -4 +4 @@\n-a\n+b\n",
     "gone.c",
     {},
     {1, 4}},
    // GIT_DIFF_OPTS and diff.interHunkContext outweigh -U0; a blank line
    // is context under diff.suppressBlankEmpty.
    {"OnlyThePlusLinesOfAHunkWithContextAreNew",
     "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -1,7 +1,7 @@\n a\n-b\n+X\n c\n\n-e\n+Y\n+Z\n f\n-g\n",
     "a.c",
     {2, 5, 6},
     {1, 3, 4, 7, 8}},
    {"ABinaryFileAddsNoLineToTheFileBeforeIt",
     "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -1 +1 @@\n-a\n+b\n"
     "diff --git a/b.bin b/b.bin\nindex 1..2 100644\nBinary files a/b.bin and b/b.bin differ\n",
     "a.c",
     {1},
     {2}},
};

class UnifiedDiffNewLines : public ::testing::TestWithParam<new_line_case> {};

TEST_P(UnifiedDiffNewLines, AreTheLinesOfTheNewSide) {
  const new_line_case& test = GetParam();
  // Pieces of 1 byte cut every escape, number and marker, while 7 makes pieces that start and end
  // at changing places within lines.
  for (const std::size_t piece : {test.diff.size(), std::size_t{1}, std::size_t{7}}) {
    const changed_lines lines = read_in_pieces(test.diff, piece);
    for (const std::int64_t line : test.new_lines) EXPECT_TRUE(lines.is_new(test.path, line)) << line;
    // The old lines matter as much as the new ones: a reader that marked too much would pass the
    // loop above.
    for (const std::int64_t line : test.old_lines) EXPECT_FALSE(lines.is_new(test.path, line)) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedDiffNewLines, ::testing::ValuesIn(new_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Skipping what cannot be read would make new lines pass as old, so feed itself has to fail. The
// name cases are an open quote, an unknown escape and a path without the b/ prefix. In the sixth
// case the header allows one old line, so "-c" is one too many while a new line is still due.
TEST(UnifiedDiff, BadOutputIsAnErrorNotFewerLines) {
  const std::string header = "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n";
  const std::pair<std::string, const char*> cases[] = {
      {header + "@@ -1 +x @@\n", "cannot read the hunk header"},
      {header + "@@ -1 +1\n-a\n+b\n", "cannot read the hunk header"},
      {"+++ \"b/open\n", "cannot read the file name"},
      {"+++ \"b/bad\\q\"\n", "cannot read the file name"},
      {"+++ c/a.c\n", "cannot read the file name"},
      {header + "@@ -1 +1,2 @@\n-a\n+b\n-c\n", "other lines than its header says"},
      {header + "@@ -1 +1 @@\n-a\nx\n", "other lines than its header says"},
  };
  for (const auto& [diff, says] : cases) {
    changed_lines lines;
    unified_diff_reader reader(lines);
    const host_status why = reader.feed(diff);
    ASSERT_TRUE(why) << diff;
    EXPECT_NE(why->message().find(says), std::string::npos) << why->message();
  }
}

// The first diff promises two new lines and brings one; the second lacks only its last line feed.
// feed must accept both, since the rest could still come, and finish must refuse them.
TEST(UnifiedDiff, OutputThatEndsWithinAHunkOrLineIsAnError) {
  for (const std::string diff : {"+++ b/a.c\n@@ -0,0 +1,2 @@\n+a\n", "+++ b/a.c\n@@ -0,0 +1 @@\n+a"}) {
    changed_lines lines;
    unified_diff_reader reader(lines);
    EXPECT_FALSE(reader.feed(diff));
    EXPECT_TRUE(reader.finish()) << diff;
  }
}

TEST(ChangedLines, WholeFilesAndRangesAddedInAnyOrder) {
  changed_lines lines;
  lines.add_lines("a.c", 10, 2);
  lines.add_lines("a.c", 3, 1);
  lines.add_lines("a.c", 20, 0);
  lines.add_whole_file("new.c");
  for (const std::int64_t line : {3, 10, 11}) EXPECT_TRUE(lines.is_new("a.c", line)) << line;
  for (const std::int64_t line : {2, 4, 9, 12, 20}) EXPECT_FALSE(lines.is_new("a.c", line)) << line;
  EXPECT_TRUE(lines.is_new("new.c", 123456));
  EXPECT_FALSE(lines.is_new("other.c", 3));
  // Paths are compared whole: the beginning of a known path does not match.
  EXPECT_FALSE(lines.is_new("a.", 3));
}

}  // namespace
}  // namespace velmir::test
