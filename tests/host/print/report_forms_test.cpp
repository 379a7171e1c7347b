// The new report forms' printers on their own: exact bytes where the
// reader is strict about them (workflow commands, XML text), and what a
// run of hits looks like in each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/print/message_printer.h"
#include "host/print/xml_text.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The bytes written to a temporary FILE*.
class captured_stream {
 public:
  captured_stream() : file_(std::tmpfile()) {}
  ~captured_stream() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string bytes;
    for (int byte; (byte = std::fgetc(file_)) != EOF;) bytes += static_cast<char>(byte);
    return bytes;
  }

 private:
  std::FILE* file_;
};

posted_message hit(std::string_view file, std::int64_t line, std::int64_t column, std::string_view text,
                   std::string_view key = {}) {
  return {posted_message::kind::hit, text, file, line, column, {}, key};
}

// What the printer that make gives for a stream writes of the messages.
template <typename printer_maker>
std::string printed(printer_maker make, const std::vector<posted_message>& messages) {
  captured_stream out;
  const std::unique_ptr<message_printer> printer = make(out.file());
  for (const posted_message& message : messages) printer->write(message);
  EXPECT_EQ(printer->finish(false), std::nullopt);
  return out.text();
}

const rule_sections no_sections;

struct xml_case {
  std::string raw;
  std::string escaped;
};

TEST(XmlText, EscapesMarkupKeepsUtf8AndDropsWhatXmlForbids) {
  const xml_case cases[] = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"tab\tlf\ncr\r", "tab&#9;lf&#10;cr&#13;"},
      {std::string("nul\0one\x01 esc\x1b del\x7f", 18), "nulone esc del\x7f"},
      {"\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"caf\xe9!", "caf\xef\xbf\xbd!"},
      {"\xc0\xaf overlong", "\xef\xbf\xbd\xef\xbf\xbd overlong"},
      {"\xed\xa0\x80 surrogate", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate"},
      {"\xf4\x90\x80\x80 past U+10FFFF", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd past U+10FFFF"},
      {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
      {"\xef\xbf\xbe\xef\xbf\xbf not characters", " not characters"},
  };
  for (const xml_case& test : cases) EXPECT_EQ(xml_escaped(test.raw), test.escaped) << test.raw;
}

struct command_case {
  posted_message message;
  std::string line;
};

// Escaped as the runner's toolkit does: a property also escapes ":" and
// ",", the message never (the page would show %3A and %2C).
TEST(GithubPrinter, OneWorkflowCommandPerMessageEscapedAsTheRunnerReadsIt) {
  const command_case cases[] = {
      {hit("./src/a.c", 2, 5, "strcpy(,a 100% b, c: d. Fix: e", "src/a.c"),
       "::warning file=src/a.c,line=2,col=5,endColumn=12,title=strcpy(::strcpy(,a 100%25 b, c: d. Fix: e\n"},
      {hit("x", 1, 1, "a:b,c%d,T", "d,i:r%s p/f\r\n1.c"),
       "::warning file=d%2Ci%3Ar%25s p/f%0D%0A1.c,line=1,col=1,endColumn=4,title=a%3Ab::a:b,c%25d,T\n"},
      {hit("no key.c", 3, 0, "R,line\nbreak::x"), "::warning file=no key.c,line=3,title=R::R,line%0Abreak::x\n"},
      {{posted_message::kind::text, "File not found!", "gone.c", 0, 0, {}, "gone.c"},
       "::error file=gone.c::File not found!\n"},
  };
  for (const command_case& test : cases)
    EXPECT_EQ(printed([](std::FILE* out) { return make_github_printer(out, ""); }, {test.message}), test.line);
}

TEST(GithubPrinter, ASummaryThatCannotBeWrittenIsAnError) {
  captured_stream out;
  const auto printer = make_github_printer(out.file(), "/nonexistent/folder/summary.md");
  printer->write(hit("a.c", 1, 1, "R,T"));
  const host_status why = printer->finish(false);
  ASSERT_TRUE(why);
  EXPECT_EQ(why->message(), "cannot write the step summary /nonexistent/folder/summary.md: No such file or directory");
}

// Past the summary's room, rows are left out and said to be.
TEST(GithubPrinter, TheSummaryStaysWithinItsMebibyte) {
  test::scratch_dir folder;
  const std::string summary = folder.write("summary.md", std::string(1024 * 1024 - 3000, 'x'));
  captured_stream out;
  const auto printer = make_github_printer(out.file(), summary);
  const std::string long_rule(400, 'r');
  for (int rule = 0; rule < 100; ++rule) printer->write(hit("a.c", 1, 1, std::to_string(rule) + long_rule + ",T"));
  EXPECT_EQ(printer->finish(false), std::nullopt);
  const std::string text = test::read_file(summary);
  EXPECT_LE(text.size(), 1024u * 1024);
  EXPECT_GT(text.size(), 1024u * 1024 - 3000);
  EXPECT_NE(text.find("(the rest did not fit in the summary)"), std::string::npos);
}

// Two rules of one name may hit one place: their cases keep apart.
TEST(JunitPrinter, NoTwoCasesOfOneClassAndName) {
  const std::string text = printed([](std::FILE* out) { return make_junit_printer(out, no_sections); },
                                   {hit("a.c", 1, 1, "R,first"), hit("a.c", 1, 1, "R,second"), hit("b.c", 1, 1, "R,first")});
  EXPECT_NE(text.find("<testsuite name=\"a.c\" tests=\"2\" failures=\"2\" errors=\"0\">"), std::string::npos) << text;
  EXPECT_NE(text.find("classname=\"a.c\" name=\"R @1:1\""), std::string::npos) << text;
  EXPECT_NE(text.find("classname=\"a.c\" name=\"R @1:1 (2)\""), std::string::npos) << text;
  EXPECT_NE(text.find("classname=\"b.c\" name=\"R @1:1\""), std::string::npos) << text;
  EXPECT_EQ(text.find("b.c\" name=\"R @1:1 (2)\""), std::string::npos) << text;
}

// A file's cases are held until its suite's counts are known: past a
// thousand they go out in a further suite of the file's name, so that
// memory stays small however many hits one file has.
TEST(JunitPrinter, AFileWithManyHitsHasSeveralSuitesOfItsName) {
  std::vector<posted_message> hits;
  for (int line = 1; line <= 1001; ++line) hits.push_back(hit("a.c", line / 2 + 1, 1, "R,T"));
  const std::string text = printed([](std::FILE* out) { return make_junit_printer(out, no_sections); }, hits);
  const std::string first = "<testsuite name=\"a.c\" tests=\"1000\" failures=\"1000\" errors=\"0\">";
  const std::string second = "<testsuite name=\"a.c\" tests=\"1\" failures=\"1\" errors=\"0\">";
  ASSERT_NE(text.find(first), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find(second, text.find(first)), std::string::npos);
  // Line 501 has the last case of the first suite and the one of the second.
  EXPECT_NE(text.find("name=\"R @501:1 (2)\""), std::string::npos);
}

TEST(CheckstylePrinter, OneFileElementPerFileInTheOrderOfTheHits) {
  EXPECT_EQ(printed([](std::FILE* out) { return make_checkstyle_printer(out, no_sections); },
                    {hit("a.c", 1, 2, "R,T"), hit("a.c", 3, 4, "S,U"),
                     {posted_message::kind::text, "File not found!", "b.c", 0, 0}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n"
            "<file name=\"a.c\">\n"
            "<error line=\"1\" column=\"2\" severity=\"warning\" message=\"R,T\" source=\"velmir.R\"/>\n"
            "<error line=\"3\" column=\"4\" severity=\"warning\" message=\"S,U\" source=\"velmir.S\"/>\n"
            "</file>\n<file name=\"b.c\">\n"
            "<error line=\"0\" severity=\"error\" message=\"File not found!\" source=\"velmir\"/>\n"
            "</file>\n</checkstyle>\n");
}

}  // namespace
}  // namespace velmir::test
