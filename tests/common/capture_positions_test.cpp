/*
 * Feeds report bytes to capture_positions in the chunks a filter would read, then asks for the
 * true place of messages whose posted line and column hold just 16 bits. Each case passes its
 * reads to served in order, calls served_all once, and then calls place_of for each message. The
 * object carries state between these calls: messages are paired with report lines in order, so the
 * order of reads and of messages matters. A separate test covers lines that pile up unclaimed and
 * the fresh start after restart.
 */
#include "common/capture_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmir::test {
namespace {

using namespace velmir::common;

struct posted_and_shown {
  int16_t posted_line, posted_column;
  std::int64_t line, column;
  std::string posted_text = "t";
  // Also empty when the posted text does not match the line's, as with v posted against t~u.
  std::string whole_text = "";  // none: the posted text is whole
};

struct positions_case {
  const char* name;
  std::vector<std::string> reads;  // the bytes of each read the filter makes
  std::vector<posted_and_shown> messages;
};

void PrintTo(const positions_case& c, std::ostream* out) { *out << c.name; }

// With the leading = this passes the 125 bytes that a cut line keeps, so its number fields are
// lost. It must stay above the table, which uses it during initialization.
const std::string long_path(130, 'p');

// A cut line keeps 125 bytes and gains six dots: after the nine bytes of =a~1~2~t~ there is room
// for 116 u. With 115 p the fields end exactly at byte 125, so the dots become the text. The 11
// bytes of =a~70000~1~ and 122 t make 133; a =b line following directly is dropped with the rest,
// but a line end there lets it count. The zero byte case passes its length, 26, because a plain
// literal would end at the zero.
const positions_case cases[] = {
    {"TrueNumbersWhereThePostedOnesWrapped", {"=a~65537~32768~t\r\n"}, {{1, -32768, 65537, 32768}}},
    {"PostedNumbersThatDoNotAgreeStay", {"=a~65537~5~t\r\n"}, {{2, 5, 2, 5}}},
    {"PlainTextsTakeNoPlace", {"File not found!\r\n=a~70000~1~t\r\n"}, {{4464, 1, 70000, 1}}},
    {"RunsOfSeparatorsCountAsOne", {"=a~~70000~~~9~~t\r\n"}, {{4464, 9, 70000, 9, "t", "~t"}}},
    {"ALineSplitOverReads",
     {"=a~700", "00~1~t\r", "\n=b~70001~2~t\r\n"},
     {{4464, 1, 70000, 1}, {4465, 2, 70001, 2}}},
    {"ALastLineWithoutItsEnd", {"=a~70000~1~t"}, {{4464, 1, 70000, 1}}},
    {"ALineThatTheCutLeavesWithoutAllFieldsTakesNoPlace",
     {"=" + long_path + "~70000~1~t\r\n=b~70001~1~t\r\n"},
     {{4465, 1, 70001, 1}}},
    {"ACutLineWhoseFieldsSurviveTakesItsPlace",
     {"=a~70000~1~" + std::string(200, 't') + "\r\n=b~70001~2~t\r\n"},
     {{4464, 1, 70000, 1}, {4465, 2, 70001, 2}}},
    {"TheCutMarkCanStandAsTheText",
     {"=" + std::string(115, 'p') + "~70000~1~" + std::string(20, 't') + "\r\n=b~70001~2~t\r\n"},
     {{4464, 1, 70000, 1}, {4465, 2, 70001, 2}}},
    {"TheRestOfACutLineIsThrownAway",
     {"=a~70000~1~" + std::string(133 - 11, 't') + "=b~70002~2~t\r\n=c~70001~3~t\r\n"},
     {{4464, 1, 70000, 1}, {4465, 3, 70001, 3}}},
    {"ALineEndRightAfterTheLimitEndsTheCutLine",
     {"=a~70000~1~" + std::string(133 - 11, 't') + "\n=b~70001~2~t\r\n"},
     {{4464, 1, 70000, 1}, {4465, 2, 70001, 2}}},
    {"AZeroByteInsideALineEndsTheLine",
     {std::string("=a~70000~1~t\0=b~70001~1~t\n", 26)},
     {{4464, 1, 70000, 1}, {4465, 1, 70001, 1}}},
    {"NumbersTooLongToTrustStayAsPosted", {"=a~99999999999999999999999~1~t\r\n"}, {{7, 1, 7, 1}}},
    {"MoreMessagesThanReportLinesKeepTheirNumbers", {""}, {{-3, 4, -3, 4}}},
    {"AMessageWithSeparatorsIsWhole",
     {"=a~1~2~gets(,home ~/x. Fix: use ~~ y\r\n"},
     {{1, 2, 1, 2, "gets(,home ", "gets(,home ~/x. Fix: use ~~ y"}}},
    {"ANameThatBeginsWithASeparatorKeepsIt",
     {"=a~1~2~~auto_ptr(,old. Fix: new\r\n"},
     {{1, 2, 1, 2, "auto_ptr(,old. Fix: new", "~auto_ptr(,old. Fix: new"}}},
    {"AMessageWholeUpToTheFiltersCut",
     {"=a~1~2~t~" + std::string(200, 'u') + "\r\n"},
     {{1, 2, 1, 2, "t", "t~" + std::string(125 - 9, 'u') + "......"}}},
    {"APostedTextThatIsNotTheLinesStaysAsPosted", {"=a~1~2~t~u\r\n"}, {{1, 2, 1, 2, "v", ""}}},
};

class CapturePositions : public ::testing::TestWithParam<positions_case> {};

TEST_P(CapturePositions, PairsTheLocatedMessagesWithTheReportLinesAsTheFilterReadsThem) {
  capture_positions positions;
  for (const std::string& read : GetParam().reads) positions.served(read.data(), read.size());
  // Lets a last line without a line end count as a report line.
  positions.served_all();
  for (const posted_and_shown& message : GetParam().messages) {
    const report_position place =
        positions.place_of(message.posted_line, message.posted_column, message.posted_text);
    EXPECT_EQ(place.line, message.line) << "posted " << message.posted_line;
    EXPECT_EQ(place.column, message.column) << "posted " << message.posted_column;
    EXPECT_EQ(place.whole_text, message.whole_text) << "posted " << message.posted_text;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapturePositions, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CapturePositionsBound, LinesNeverTakenAreLetGoAndTheCountStaysBounded) {
  capture_positions positions;
  const std::string line = "=a~70000~1~t\n";
  // The loop claims no line, so the backlog outgrows what is kept, and place_of then answers with
  // the posted number.
  for (int index = 0; index < 10000; ++index) positions.served(line.data(), line.size());
  EXPECT_EQ(positions.place_of(4464, 1, "t").line, 4464) << "far more lines than the filter reads ahead";
  positions.restart();
  positions.served(line.data(), line.size());
  EXPECT_EQ(positions.place_of(4464, 1, "t").line, 70000) << "a new capture starts afresh";
}

}  // namespace
}  // namespace velmir::test
