#include "host/print/source_reread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

std::unique_ptr<source_reread> reread(const std::string& path) {
  result<std::unique_ptr<source_reread>> opened = source_reread::open(path);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message());
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

std::string fingerprint(source_reread& source, std::int64_t line) {
  const result<std::optional<std::string>> got = source.fingerprint(line);
  if (!got.ok()) return "error: " + got.error().message();
  return got.value().value_or("none");
}

// The hashes of "ab"*60 "\n" twice: the first 100 units of both lines are alike.
constexpr const char* twice_first = "7ccfa04147831bc6:1";
constexpr const char* twice_second = "7ccfa04147831bc6:2";
constexpr const char* end_line = "c129715d7a2bc9a3:1";

// Lines are asked for in any order; going back reads the file again and
// keeps the counts of repeated hashes right.
TEST(SourceReread, FingerprintsOfLinesAskedForInAnyOrder) {
  test::scratch_dir folder;
  std::string line;
  for (int i = 0; i < 60; ++i) line += "ab";
  const auto source = reread(folder.write("a.c", line + "\n" + line + "\n"));
  ASSERT_NE(source, nullptr);
  const std::pair<std::int64_t, std::string> questions[] = {
      {2, twice_second}, {2, twice_second}, {3, end_line},     {1, twice_first},
      {0, twice_first},  {4, "none"},       {2, twice_second}, {-7, twice_first},
  };
  for (const auto& [asked, expected] : questions) EXPECT_EQ(fingerprint(*source, asked), expected) << asked;
}

// Far ahead: the window reaches past many short lines and a long one.
TEST(SourceReread, FingerprintsDeepInALargeFile) {
  test::scratch_dir folder;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line\n";
  text += std::string(300000, 'x') + "\nlast";
  const auto source = reread(folder.write("big.c", text));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(fingerprint(*source, 150001), "984f74b0aa6ade18:150001");
  EXPECT_EQ(fingerprint(*source, 199990), "98e56e6007bbda8e:1");
  EXPECT_EQ(fingerprint(*source, 200002), "58429ecce5a8d0db:1");
  EXPECT_EQ(fingerprint(*source, 5), "984f74b0aa6ade18:5");
  EXPECT_EQ(fingerprint(*source, 200003), "none");
}

struct column_case {
  std::int64_t line;
  std::int64_t byte_column;
  std::int64_t length;
  column_span expected;
};

// Columns of the scanner's text mode (bytes 13 dropped, byte 26 the end),
// in UTF-16 units.
TEST(SourceReread, ColumnsInUtf16Units) {
  test::scratch_dir folder;
  const auto source =
      reread(folder.write("a.c",
                          "plain NAME\n"                  // 1
                          "\xc3\xa4 NAME \xe2\x82\xac\n"  // 2: a two-byte and a three-byte character
                          "\xf0\x9f\x98\x80NAME\r\n"      // 3: four bytes, two units
                          "\r\r\xc3\xa4NAME\n"            // 4: bytes 13 are not counted
                          "\xc3\xa4\xc3\xa4\n"            // 5: a non-ASCII name
                          "\xff\xfeNAME\n"                // 6: not UTF-8: one unit per invalid byte
                          "short\n"                       // 7
                          "x\x1aNAME\n"));                // 8: the text ends at byte 26
  ASSERT_NE(source, nullptr);
  const column_case cases[] = {
      {1, 7, 4, {7, 11}},
      {2, 4, 4, {3, 7}},
      {2, 9, 3, {8, 9}},
      {2, 1, 2, {1, 2}},  // back in the line
      {3, 5, 4, {3, 7}},
      {4, 3, 4, {2, 6}},
      {5, 3, 2, {2, 3}},
      {6, 3, 4, {3, 7}},
      {7, 4, 5, {4, 9}},  // past the line's end a byte counts one unit
      {8, 3, 4, {3, 7}},  // the text ended before: bytes as they are
      {1, 1, 5, {1, 6}},  // back to an earlier line
  };
  for (const column_case& test : cases) {
    const result<column_span> got = source->columns(test.line, test.byte_column, test.length);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got.value().start, test.expected.start) << test.line << ":" << test.byte_column;
    EXPECT_EQ(got.value().end, test.expected.end) << test.line << ":" << test.byte_column;
  }
}

TEST(SourceReread, OnlyARegularFileIsReadAgain) {
  test::scratch_dir folder;
  const std::string fifo = folder / "fifo.c";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const result<std::unique_ptr<source_reread>> opened = source_reread::open(fifo);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message(), "it is not a regular file that can be read again");
  const result<std::unique_ptr<source_reread>> missing = source_reread::open(folder / "missing.c");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "cannot read it again: No such file or directory");
}

}  // namespace
}  // namespace velmir::test
