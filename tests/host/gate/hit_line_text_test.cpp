/*
 * Checks how source lines are read again after a scan, to get the hash and the markers of a hit's
 * line and of the line before it. source_line_reader is tested first, on its own, for the bytes it
 * drops and where it stops. hit_line_text is then asked for lines by path and number, forwards and
 * backwards, with hashes and without. Its answer has three forms that callers must tell apart: an
 * error, a null pointer for a file that cannot be read twice, or the lines.
 */
#include "host/gate/hit_line_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/gate/baseline_line_hash.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The text of each line as the reader gives it.
std::vector<std::string> lines_read(const std::string& path) {
  source_line_reader reader;
  EXPECT_FALSE(reader.open(path));
  std::vector<std::string> lines;
  std::string storage;
  // next gives true with a line in text and false at the end of the file. The text is only a view,
  // so it is copied into lines before the next call.
  for (std::string_view text;;) {
    const result<bool> read = reader.next(storage, text);
    EXPECT_TRUE(read.ok());
    if (!read.ok() || !read.value()) return lines;
    lines.emplace_back(text);
  }
}

struct text_mode_case {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const text_mode_case& c, std::ostream* out) { *out << c.name; }

// Byte 26 ends the whole file, and a line it cuts short still counts, but at a line start it
// leaves no empty line behind. A byte 0 ends only the text of its line. The literals are split
// after \x1a because the c or b that follows would be read as another hex digit, and the length 8
// keeps the string from ending at its byte 0.
const text_mode_case text_mode_cases[] = {
    {"Empty", "", {}},
    {"LastLineWithoutLineEnd", "a\nb", {"a", "b"}},
    {"CarriageReturnsDropped", "a\r\nb\rc\r\n", {"a", "bc"}},
    {"Byte26EndsTheFile", std::string("a\nb\x1a" "c\nd\n"), {"a", "b"}},
    {"Byte26AtALineStart", std::string("a\n\x1a" "b\n"), {"a"}},
    {"TextEndsAtAByte0", std::string("ab\0cd\ne\n", 8), {"ab", "e"}},
    {"EmptyLines", "\n\n", {"", ""}},
};

class SourceLines : public ::testing::TestWithParam<text_mode_case> {};

TEST_P(SourceLines, AreReadAsTheScannerReadsThem) {
  scratch_dir dir;
  EXPECT_EQ(lines_read(dir.write("a.c", GetParam().bytes)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, SourceLines, ::testing::ValuesIn(text_mode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SourceLines, ALineLongerThanTheBufferComesWhole) {
  scratch_dir dir;
  const std::string longer(200000, 'x');
  EXPECT_EQ(lines_read(dir.write("a.c", "a\n" + longer + "\r\nb\n")), (std::vector<std::string>{"a", longer, "b"}));
}

TEST(HitLineText, GivesEachLineAndTheOneBeforeItInAnyOrder) {
  scratch_dir dir;
  std::string source;
  for (int number = 1; number <= 5000; ++number)
    source += "line " + std::to_string(number) + (number == 4000 ? " // velmir: allow-next-line" : "") + "\n";
  const std::string path = dir.write("a.c", source);
  // true asks for hashes; with false they stay 0, as the next test checks.
  hit_line_text lines(true);
  // Forwards, the same again, a jump, then backwards.
  for (const std::int64_t number : {1, 2, 2, 4001, 4002, 3, 5000}) {
    const result<const hit_lines*> got = lines.at(path, number);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got.value()->line.number, number);
    EXPECT_EQ(got.value()->line.hash, hash_of_line("line " + std::to_string(number)));
    EXPECT_EQ(got.value()->before.number, number - 1);
    EXPECT_EQ(got.value()->before.markers.size(), number == 4001 ? 1u : 0u) << number;
  }
  const result<const hit_lines*> past = lines.at(path, 5001);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().message(), "a hit on line 5001, past the end of " + path);
  // Where even the line before it is missing (a file cut short after the
  // scan), the error still names the hit's line.
  const result<const hit_lines*> further = lines.at(path, 5002);
  ASSERT_FALSE(further.ok());
  EXPECT_EQ(further.error().message(), "a hit on line 5002, past the end of " + path);
  EXPECT_TRUE(lines.at(path, 7).ok()) << "a line before it starts over";
}

TEST(HitLineText, WithoutHashesAMarkerIsFoundWhereverItLies) {
  scratch_dir dir;
  // In the second case 65533 bytes come before the marker, so a read of 65536 bytes ends after
  // "vel" and the rest arrives with the next one. The third marker is split by a byte 13, so a
  // search of the raw bytes would miss it.
  struct {
    std::string source;
    std::int64_t line;
    std::size_t markers;
  } const cases[] = {
      {"int a;\nint b;\n", 2, 0},
      // Across the end of the first read.
      {std::string(65533, 'x') + "velmir: allow\nint b;\n", 1, 1},
      // Whole once the byte 13 is dropped.
      {"int a;\nint b; // velm\rir: allow\n", 2, 1},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("a.c", c.source);
    hit_line_text lines(false);
    const result<const hit_lines*> got = lines.at(path, c.line);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got.value()->line.number, c.line);
    EXPECT_EQ(got.value()->line.markers.size(), c.markers) << c.source.substr(c.source.size() - 30);
    EXPECT_EQ(got.value()->line.hash, 0u);
  }
}

TEST(HitLineText, AFileThatCannotBeOpenedIsAnError) {
  hit_line_text lines(true);
  const result<const hit_lines*> got = lines.at("/nonexistent/a.c", 1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(),
            "cannot open /nonexistent/a.c to read the lines of its hits: No such file or directory");
}

// Opening a pipe for reading normally blocks until someone opens it for writing, which nobody does
// here, so a plain open would hang the test. The result is a success that holds a null pointer,
// not an error.
TEST(HitLineText, APipeHasNoLinesToReadAgainAndIsNotWaitedFor) {
  scratch_dir dir;
  const std::string fifo = dir / "fifo.c";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  hit_line_text lines(true);
  const result<const hit_lines*> got = lines.at(fifo, 1);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(got.value(), nullptr);
}

}  // namespace
}  // namespace velmir::test
