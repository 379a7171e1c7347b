// Line handling: each line becomes a located message, a plain text, or
// nothing; and the decimal conversion of the line and column fields.
#include "message_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"

namespace velmir::test {
namespace {

// One input line and the complete list of host calls it must cause; an empty list means that no
// service may be called.
struct line_case {
  const char* name;
  std::string line;
  std::vector<std::string> posts;
};
void PrintTo(const line_case& test, std::ostream* out) { *out << test.name; }

class HandleLineTest : public ::testing::TestWithParam<line_case> {};

TEST_P(HandleLineTest, PostsTheLine) {
  fake_host host;
  // The parameter is const and shared, so the test copies it to get a writable, null-terminated
  // buffer for handle_line.
  std::string line = GetParam().line;
  velmir::filter::handle_line(host.services(), line.data());
  EXPECT_EQ(host.calls, GetParam().posts);
}

const std::string report_text = "strcpy: copies without bounds; use strlcpy";

const line_case line_cases[] = {
    {"Empty", "", {}},
    {"PlainText", "File not found!", {text_post("File not found!")}},
    {"EqualsSignNotFirst", " =a.c~1~2~text", {text_post(" =a.c~1~2~text")}},
    {"ReportLine", "=src/a.c~12~5~" + report_text, {message_post(report_text, "src/a.c", 5, 12)}},
    {"TildeInFileNameShiftsFields", "=dir~x.c~12~5~text", {message_post("5", "dir", 12, 0)}},
    {"EmptyFieldsAreSkipped", "=a.c~~12~~~5~~text", {message_post("text", "a.c", 5, 12)}},
    {"EmptyFileName", "=~12~5~text", {message_post("text", "", 5, 12)}},
    {"TildeInTextEndsIt", "=a.c~12~5~text~more~still", {message_post("text", "a.c", 5, 12)}},
    {"NumbersWithBlanksAndSigns", "=a.c~ +12~\t-5~text", {message_post("text", "a.c", -5, 12)}},
    {"NumbersWithTrailingJunk", "=a.c~12 lines~5th~text", {message_post("text", "a.c", 5, 12)}},
    {"NonNumbersGiveZero", "=a.c~line~col~text", {message_post("text", "a.c", 0, 0)}},
    {"BlanksKeptInText", "=a.c~1~2~  spaced  text ", {message_post("  spaced  text ", "a.c", 2, 1)}},
    // A report line without all four fields reaches the user unchanged.
    {"OnlyEqualsSign", "=", {text_post("=")}},
    {"NoSeparator", "=a.c", {text_post("=a.c")}},
    {"ThreeFields", "=a.c~12~5", {text_post("=a.c~12~5")}},
    {"NothingBehindThirdSeparator", "=a.c~12~5~", {text_post("=a.c~12~5~")}},
    {"OnlySeparatorsBehindThirdField", "=a.c~12~5~~~", {text_post("=a.c~12~5~~~")}},
    {"OnlySeparators", "=~~~~", {text_post("=~~~~")}},
};

INSTANTIATE_TEST_SUITE_P(Lines, HandleLineTest, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct number_case {
  const char* field;
  int16_t value;
};
void PrintTo(const number_case& test, std::ostream* out) { *out << '"' << test.field << '"'; }

class FieldNumberTest : public ::testing::TestWithParam<number_case> {};

TEST_P(FieldNumberTest, ConvertsTheField) {
  EXPECT_EQ(velmir::filter::field_number(GetParam().field), GetParam().value);
}

// A field is read as optional blanks, at most one sign, and digits up to the first other
// character. The value keeps its low 16 bits, taken as signed: 70000 - 65536 gives 4464, and
// 123456789 leaves 52501, which becomes 52501 - 65536 = -13035.
const number_case number_cases[] = {
    {"12", 12},
    {"0012", 12},
    {"  12", 12},
    {" \t\n\v\f\r7", 7},
    {"+7", 7},
    {"-7", -7},
    {"12abc", 12},
    {"1 2", 1},
    {"abc", 0},
    {"x12", 0},
    {"+", 0},
    {"-", 0},
    {"+-5", 0},
    {"- 5", 0},
    {"32767", 32767},
    {"32768", -32768},
    {"65535", -1},
    {"65536", 0},
    {"70000", 4464},
    {"-32768", -32768},
    {"-32769", 32767},
    {"123456789", -13035},
    {"4294967295", -1},
    {"4294967296", 0},
    {"4294967297", 1},
    {"99999999999", -6145},
};

// Without a name generator the cases are named by their index, so inserting one renames those
// behind it; PrintTo shows the field itself.
INSTANTIATE_TEST_SUITE_P(Fields, FieldNumberTest, ::testing::ValuesIn(number_cases));

// Whole captures through the reader and the line handling together.
struct capture_case {
  const char* name;
  std::string capture;
  std::vector<std::string> posts;
};
void PrintTo(const capture_case& test, std::ostream* out) { *out << test.name; }

class PostCapturedLinesTest : public ::testing::TestWithParam<capture_case> {};

TEST_P(PostCapturedLinesTest, PostsEveryLine) {
  fake_host host;
  host.capture = GetParam().capture;
  // The static reader carries its state from one case to the next, while host and buffer die with
  // each test. start_capture must therefore run before any reading, to give the reader the new
  // ones.
  static velmir::filter::capture_reader reader;
  std::vector<uint8_t> buffer(velmir::filter::capture_read_size);
  velmir::filter::start_capture(reader, host.services(), host.capture_handle, buffer.data());
  velmir::filter::post_captured_lines(reader);
  std::vector<std::string> posts;
  // Reads are recorded too; leaving them out makes the expectation independent of how many refills
  // the capture takes.
  for (const std::string& call : host.calls)
    if (call.rfind("read_file(", 0) != 0) posts.push_back(call);
  EXPECT_EQ(posts, GetParam().posts);
}

const std::string long_text = std::string(150, 't');

// An overlong line keeps 125 characters and gets six dots before it is split into fields. The
// prefix =a.c~12~5~ takes 10, leaving 115 of the text; =a.c~12~ takes 8, leaving 117, and the cut
// removes the third separator, so that line goes out as plain text.
const capture_case capture_cases[] = {
    {"ScannerOutput", "=a.c~12~5~" + report_text + "\r\nFile not found!\r\n",
     {message_post(report_text, "a.c", 5, 12), text_post("File not found!")}},
    {"CutReportLineKeepsItsPlace", "=a.c~12~5~" + long_text + "\r\n",
     {message_post(std::string(115, 't') + "......", "a.c", 5, 12)}},
    {"CutBeforeTheTextIsPlainText", "=a.c~12~" + long_text + "~text\r\n",
     {text_post("=a.c~12~" + std::string(117, 't') + "......")}},
    {"CutPlainText", long_text + "\r\n", {text_post(std::string(125, 't') + "......")}},
};

INSTANTIATE_TEST_SUITE_P(Captures, PostCapturedLinesTest, ::testing::ValuesIn(capture_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmir::test
