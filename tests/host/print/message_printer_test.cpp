/*
 * Writes messages through the gnu, JSON, SARIF and HTML printers and checks the bytes that come
 * out. The printers write to a FILE*, which memory_stream provides in memory. Messages go in one
 * by one with write, and finish then completes the output and says whether the host itself failed.
 * The SARIF tests need real files as well, because that printer reads the files of the hits again
 * for columns and fingerprints.
 */
#include "host/print/message_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "print/sarif_check.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// A FILE* whose bytes the test can read afterwards.
class memory_stream {
 public:
  // The stream keeps the addresses of data_ and size_ and updates both, so the object must stay
  // where it was built.
  memory_stream() : file_(::open_memstream(&data_, &size_)) {}
  ~memory_stream() {
    // Closing comes first, since it may still write to the buffer or move it. The buffer of
    // open_memstream belongs to the caller, who has to free it.
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // data_ and size_ are up to date only after a flush. The stream stays open, so a test can read
    // it between two writes.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  // Declared after data_ and size_, so that their initial null and zero are in place before
  // open_memstream gets their addresses.
  std::FILE* file_;
};

// The struct has the text before the file, the other way round from this helper.
posted_message hit(std::string_view file, std::int64_t line, std::int64_t column, std::string_view text) {
  return {posted_message::kind::hit, text, file, line, column};
}

// A text belongs to a file but to no place in it, hence line and column 0.
posted_message plain(std::string_view file, std::string_view text) {
  return {posted_message::kind::text, text, file, 0, 0};
}

// A text between two hits, so that mixing up the kinds or their order shows. The hit texts have
// the form ID,TITLE. Fix: HELP, which the SARIF printer takes apart.
const std::vector<posted_message> mixed_run = {hit("src/a.c", 12, 5, "Foo,Bar. Fix: Baz"),
                                               plain("src/a.c", "File not found!"),
                                               hit("src/a.c", 13, 1, "X,Y. Fix: Z")};

void write_all(message_printer& printer, const std::vector<posted_message>& messages) {
  for (const posted_message& message : messages) printer.write(message);
}

// parse throws on a line that is not complete JSON, so this also checks that each object keeps to
// one line.
std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(GnuPrinter, HitsOnOutAndTextsOnErrInPostingOrder) {
  memory_stream out, err;
  // The two flags turn on colour for the first and the second stream separately.
  const auto printer = make_gnu_printer({out.file(), err.file(), false, false});
  write_all(*printer, mixed_run);
  printer->finish(false);
  EXPECT_EQ(out.text(),
            "src/a.c:12:5: warning: Foo,Bar. Fix: Baz\n"
            "src/a.c:13:1: warning: X,Y. Fix: Z\n");
  EXPECT_EQ(err.text(), "velmir-host: src/a.c: File not found!\n");
}

TEST(GnuPrinter, ColoursOnlyTheStreamsAskedFor) {
  memory_stream out, err;
  const auto printer = make_gnu_printer({out.file(), err.file(), true, false});
  write_all(*printer, mixed_run);
  // rfind with position 0 can only match at the start, so this compares the first line and leaves
  // the rest alone.
  EXPECT_EQ(out.text().rfind("\033[1msrc/a.c:12:5:\033[0m \033[1;35mwarning:\033[0m Foo,Bar. Fix: Baz\n", 0), 0u)
      << out.text();
  EXPECT_EQ(err.text(), "velmir-host: src/a.c: File not found!\n");
}

TEST(GnuPrinter, LinesAndColumnsBeyondSixteenBits) {
  memory_stream out, err;
  // 65537 would become 1 in sixteen bits, and 32768 would turn negative in a signed type of that
  // size. The line must be complete without a call of finish.
  make_gnu_printer({out.file(), err.file(), false, false})->write(hit("a.c", 65537, 32768, "T"));
  EXPECT_EQ(out.text(), "a.c:65537:32768: warning: T\n");
}

TEST(JsonPrinter, OneObjectPerMessageWithItsFields) {
  memory_stream out;
  const auto printer = make_json_printer(out.file());
  write_all(*printer, mixed_run);
  printer->finish(true);
  const std::vector<nlohmann::json> lines = json_lines(out.text());
  // finish(true) adds no object of its own: three messages, three lines.
  ASSERT_EQ(lines.size(), 3u);
  // Compared as parsed values, so blanks and the order of the fields do not matter.
  EXPECT_EQ(lines[0], nlohmann::json::parse(
                          R"({"type":"hit","file":"src/a.c","line":12,"column":5,"text":"Foo,Bar. Fix: Baz"})"));
  EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"type":"text","file":"src/a.c","text":"File not found!"})"));
  EXPECT_EQ(lines[2]["line"], 13);
}

TEST(JsonPrinter, BytesThatAreNotUtf8AreReplacedAndNothingIsLost) {
  memory_stream out;
  const auto printer = make_json_printer(out.file());
  // The literals are split before B because it is a hex digit and would be read as part of \xff.
  // Each bad byte must come back as U+FFFD, which is EF BF BD in UTF-8.
  write_all(*printer, {hit("caf\xe9.c", 1, 1, "A\xff" "B \"q\" \\ \t"), plain("caf\xe9.c", "\xc3")});
  const std::vector<nlohmann::json> lines = json_lines(out.text());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["file"], "caf\xef\xbf\xbd.c");
  EXPECT_EQ(lines[0]["text"], "A\xef\xbf\xbd" "B \"q\" \\ \t");
  EXPECT_EQ(lines[1]["file"], "caf\xef\xbf\xbd.c");
  EXPECT_EQ(lines[1]["text"], "\xef\xbf\xbd");
}

// The SARIF printer reads the files of the hits again: they live in a
// scratch folder, which is the current folder and the root of the log.
class SarifPrinter : public ::testing::Test {
 protected:
  SarifPrinter() {
    folder.write("src/a.c", std::string(11, '\n') + "    Foo(x); X\n");
    folder.write("a.c", "x\n");
  }

  // Reads category at the time of the call, so a test has to set it before it makes the printer.
  sarif_settings settings() { return {"9.8.7", category, {folder.path(), folder.path()}, err.file()}; }

  // Makes a whole log with a printer and output of its own, so a test can call it repeatedly.
  // sarif_problems looks at each log on the way, which gives the tests that use this helper a
  // check of the format too. err is shared between the calls.
  nlohmann::json sarif_of(const std::vector<posted_message>& messages, bool host_failed) {
    memory_stream out;
    const auto printer = make_sarif_printer(out.file(), settings());
    write_all(*printer, messages);
    printer->finish(host_failed);
    EXPECT_EQ(test::sarif_problems(out.text()), std::vector<std::string>());
    return nlohmann::json::parse(out.text());
  }

  test::scratch_dir folder;
  memory_stream err;
  std::string category;
};

TEST_F(SarifPrinter, EachResultIsWrittenAsItComes) {
  memory_stream out;
  const auto printer = make_sarif_printer(out.file(), settings());
  printer->write(hit("a.c", 1, 1, "First,T"));
  // Read before finish: a printer that collected its results until the end would fail here.
  EXPECT_NE(out.text().find("First,T"), std::string::npos) << "held back: " << out.text();
  printer->write(hit("a.c", 2, 1, "Second,T"));
  EXPECT_NE(out.text().find("Second,T"), std::string::npos) << "held back: " << out.text();
  printer->finish(false);
  // The log can be parsed only now, since finish writes what closes it.
  const nlohmann::json log = nlohmann::json::parse(out.text());
  ASSERT_EQ(log["runs"][0]["results"].size(), 2u);
  EXPECT_EQ(log["runs"][0]["results"][1]["ruleId"], "Second");
}

TEST_F(SarifPrinter, OneRunWithTheToolHitsAndNotifications) {
  const nlohmann::json log = sarif_of(mixed_run, false);
  EXPECT_EQ(log["version"], "2.1.0");
  EXPECT_NE(log["$schema"].get<std::string>().find("sarif-schema-2.1.0"), std::string::npos);
  ASSERT_EQ(log["runs"].size(), 1u);
  const nlohmann::json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "velmir");
  EXPECT_EQ(run["tool"]["driver"]["version"], "9.8.7");
  EXPECT_FALSE(run["tool"]["driver"].contains("informationUri")) << "the project has no home page";
  EXPECT_EQ(run["columnKind"], "utf16CodeUnits");
  // The slash at the end matters: relative addresses are resolved against this one, and without it
  // the last folder would be dropped.
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"], "file://" + folder.path() + "/");
  EXPECT_FALSE(run.contains("automationDetails"));

  // Two results from three messages: the text goes to the notifications further down.
  ASSERT_EQ(run["results"].size(), 2u);
  const nlohmann::json& result = run["results"][0];
  EXPECT_EQ(result["ruleId"], "Foo");
  EXPECT_EQ(result["ruleIndex"], 0);
  EXPECT_EQ(result["level"], "warning");
  EXPECT_EQ(result["message"]["text"], "Foo,Bar. Fix: Baz");
  const nlohmann::json& location = result["locations"][0]["physicalLocation"];
  EXPECT_EQ(location["artifactLocation"], nlohmann::json::parse(R"({"uri":"src/a.c","uriBaseId":"%SRCROOT%"})"));
  // endColumn is one past the end: Foo fills columns 5 to 7, so it is 8.
  EXPECT_EQ(location["region"], nlohmann::json::parse(R"({"startLine":12,"startColumn":5,"endColumn":8})"));
  EXPECT_EQ(run["results"][1]["ruleIndex"], 1);

  // The rules are made from the hits' texts: "Foo,Bar. Fix: Baz" gives the id Foo, the description
  // Bar and the help Baz.
  EXPECT_EQ(run["tool"]["driver"]["rules"], nlohmann::json::parse(R"([
      {"id":"Foo","shortDescription":{"text":"Bar"},"fullDescription":{"text":"Bar"},"help":{"text":"Baz"},
       "defaultConfiguration":{"level":"warning"}},
      {"id":"X","shortDescription":{"text":"Y"},"fullDescription":{"text":"Y"},"help":{"text":"Z"},
       "defaultConfiguration":{"level":"warning"}}])"));

  const nlohmann::json& invocation = run["invocations"][0];
  // False although finish was told that the host did not fail: the posted text is enough.
  EXPECT_EQ(invocation["executionSuccessful"], false);
  ASSERT_EQ(invocation["toolExecutionNotifications"].size(), 1u);
  const nlohmann::json& notification = invocation["toolExecutionNotifications"][0];
  EXPECT_EQ(notification["message"]["text"], "File not found!");
  EXPECT_EQ(notification["level"], "error");
  EXPECT_EQ(notification["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "src/a.c");
}

// Rules come in the order of their first hit, described by that hit.
TEST_F(SarifPrinter, EachRuleOnceAndEveryResultPointsAtItsRule) {
  // Four hits but three rules: the second B goes back to index 0, which gives 0, 1, 0, 2. A text
  // without a comma serves as both id and description.
  const nlohmann::json log = sarif_of({hit("a.c", 1, 1, "B,first"), hit("a.c", 1, 1, "A,T"),
                                       hit("a.c", 1, 1, "B,second"), hit("a.c", 1, 1, "no comma")},
                                      false);
  const nlohmann::json& run = log["runs"][0];
  std::vector<int> indexes;
  for (const nlohmann::json& result : run["results"]) indexes.push_back(result["ruleIndex"]);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 0, 2}));
  const nlohmann::json& rules = run["tool"]["driver"]["rules"];
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0]["shortDescription"]["text"], "first");
  // "B,first" has no "Fix:" part, so the field is left out and not written empty.
  EXPECT_FALSE(rules[0].contains("help"));
  EXPECT_EQ(rules[2]["id"], "no comma");
  EXPECT_EQ(rules[2]["shortDescription"]["text"], "no comma");
}

TEST_F(SarifPrinter, TheCategoryNamesTheRun) {
  // A slash is added at the end unless there is one already, so "lint" and "lint/" give the same
  // id. The first pair spells out its type for the bare braces after it.
  for (const auto& [given, id] : {std::pair{"lint", "lint/"}, {"lint/c", "lint/c/"}, {"lint/", "lint/"}}) {
    category = given;
    EXPECT_EQ(sarif_of({}, false)["runs"][0]["automationDetails"]["id"], id) << given;
  }
}

TEST_F(SarifPrinter, SuccessfulOnlyWithoutTextsAndHostErrors) {
  // Hits by themselves do not make a run unsuccessful; the same hits are used with and without a
  // host error to show the difference.
  const std::vector<posted_message> hits_only = {hit("src/a.c", 1, 1, "A,B")};
  EXPECT_EQ(sarif_of(hits_only, false)["runs"][0]["invocations"][0]["executionSuccessful"], true);
  EXPECT_EQ(sarif_of(hits_only, true)["runs"][0]["invocations"][0]["executionSuccessful"], false);
  const nlohmann::json empty = sarif_of({}, false);
  EXPECT_TRUE(empty["runs"][0]["results"].empty());
  EXPECT_TRUE(empty["runs"][0]["tool"]["driver"]["rules"].empty());
}

// A file that cannot be read again keeps its results, without what only
// its text can give; the log and standard error say so once.
TEST_F(SarifPrinter, AFileThatCannotBeReadAgainLosesOnlyColumnsAndFingerprints) {
  // gone.c is never written to the scratch folder. Two hits in it show that the results are kept
  // while the complaint comes once.
  const nlohmann::json log = sarif_of({hit("gone.c", 3, 2, "A,B"), hit("gone.c", 4, 2, "A,B")}, false);
  const nlohmann::json& run = log["runs"][0];
  ASSERT_EQ(run["results"].size(), 2u);
  // The column 2 of the hit is dropped, because converting it to UTF-16 units takes the text of
  // the line.
  EXPECT_EQ(run["results"][1]["locations"][0]["physicalLocation"]["region"], nlohmann::json::parse(R"({"startLine":4})"));
  EXPECT_FALSE(run["results"][1].contains("partialFingerprints"));
  const nlohmann::json& notifications = run["invocations"][0]["toolExecutionNotifications"];
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0]["level"], "warning");
  EXPECT_EQ(notifications[0]["message"]["text"],
            "gone.c: cannot read it again: No such file or directory; its results have no columns or fingerprints");
  // The notification is a warning, unlike a posted text, and leaves the run successful.
  EXPECT_EQ(run["invocations"][0]["executionSuccessful"], true);
  EXPECT_EQ(err.text(), "velmir-host: warning: gone.c: cannot read it again: No such file or directory; "
                        "its results have no columns or fingerprints\n");
}

struct uri_case {
  std::string file;
  std::string uri;
  // Whether the address is relative and so needs uriBaseId.
  bool under_root;
};

TEST_F(SarifPrinter, FileUrisArePercentEncodedAndRelativeToTheRoot) {
  // Encoding works on bytes: C3 A4 becomes %C3%A4, and an invalid FF is kept as %FF, not replaced.
  // The colon in a:b.c is encoded because "a:" would read as a scheme. Dots are resolved first, so
  // "x/./y/../z.c" is x/z.c, while "../x.c" leaves the root and becomes an absolute file address.
  const uri_case cases[] = {
      {"src/a.c", "src/a.c", true},
      {"my file.c", "my%20file.c", true},
      {"a~b_c-d.e", "a~b_c-d.e", true},
      {"100%#?.c", "100%25%23%3F.c", true},
      {"back\\slash.c", "back%5Cslash.c", true},
      {"\xc3\xa4.c", "%C3%A4.c", true},
      {"\xff.c", "%FF.c", true},
      {"a:b.c", "a%3Ab.c", true},
      {"./rel.c", "rel.c", true},
      {"x/./y/../z.c", "x/z.c", true},
      {folder.path() + "/in/x.c", "in/x.c", true},
      {"/abs/x.c", "file:///abs/x.c", false},
      {"../x.c", "file://" + std::filesystem::path(folder.path()).parent_path().string() + "/x.c", false},
  };
  for (const uri_case& test : cases) {
    const nlohmann::json log = sarif_of({hit(test.file, 1, 1, "R,T")}, false);
    const nlohmann::json& location = log["runs"][0]["results"][0]["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"]["uri"], test.uri) << test.file;
    EXPECT_EQ(location["artifactLocation"].contains("uriBaseId"), test.under_root) << test.file;
  }
}

TEST_F(SarifPrinter, RuleIdIsTheTextUpToTheFirstCommaAndRegionsCountFromOne) {
  folder.write("a.c", "1\n2\n3\n");
  const nlohmann::json log = sarif_of(
      {hit("a.c", 0, 12, "no comma"), hit("a.c", 3, 0, "a,b,c"), hit("a.c", -4, -1, ",x"),
       hit("a.c", 65537, 32768, "big,x")},
      false);
  const nlohmann::json& results = log["runs"][0]["results"];
  EXPECT_EQ(results[0]["ruleId"], "no comma");
  EXPECT_FALSE(results[0]["locations"][0]["physicalLocation"].contains("region"));
  EXPECT_EQ(results[1]["ruleId"], "a");
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"], nlohmann::json::parse(R"({"startLine":3})"));
  EXPECT_EQ(results[2]["ruleId"], "");
  // Past the end of the file every byte counts one unit.
  EXPECT_EQ(results[3]["locations"][0]["physicalLocation"]["region"],
            nlohmann::json::parse(R"({"startLine":65537,"startColumn":32768,"endColumn":32771})"));
  // A result without a line has the fingerprint of line 1, as the upload step gives it.
  EXPECT_EQ(results[0]["partialFingerprints"], results[2]["partialFingerprints"]);
  EXPECT_FALSE(results[3].contains("partialFingerprints"));
}

TEST_F(SarifPrinter, BytesThatAreNotUtf8AreReplaced) {
  // The id appears in the result and in the rule list, and both must be replaced in the same way
  // to go on matching.
  const nlohmann::json log = sarif_of({hit("a.c", 1, 1, "R\xfe,T"), plain("a.c", "bad \xc0")}, false);
  EXPECT_EQ(log["runs"][0]["results"][0]["ruleId"], "R\xef\xbf\xbd");
  EXPECT_EQ(log["runs"][0]["tool"]["driver"]["rules"][0]["id"], "R\xef\xbf\xbd");
  EXPECT_EQ(log["runs"][0]["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"],
            "bad \xef\xbf\xbd");
}

// What the page's reader cannot see elsewhere: the host's own errors among
// the hits, a file whose lines are gone, and that the run failed.
TEST(HtmlPrinter, TellsWhatTheRunCouldNotShow) {
  memory_stream out, err;
  const std::unique_ptr<message_printer> printer = make_html_printer(out.file(), {"1.0", nullptr, err.file()});
  // Host errors reach the printer by a call of their own, not as a posted message, yet the page
  // counts them as messages: this is the "1 message" looked for below.
  printer->note_host_error(host_error("cannot read the folder <b>"));
  printer->write(hit("/no/such/dir/a.c", 3, 1, "Foo,Bar. Fix: Baz"));
  printer->write(hit("/no/such/dir/a.c", 4, 1, "Foo,Bar. Fix: Baz"));
  printer->finish(true);
  const std::string page = out.text();
  // The folder's name contains markup, which must arrive escaped.
  EXPECT_NE(page.find("<div class=\"msg\">velmir-host: cannot read the folder &lt;b&gt;</div>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">cannot open /no/such/dir/a.c"), std::string::npos);
  EXPECT_NE(page.find("The run reported errors"), std::string::npos);
  EXPECT_NE(page.find("2 hits in 1 file, 1 message"), std::string::npos);
  // No source line could be read, so no block for code may appear.
  EXPECT_EQ(page.find("<pre>"), std::string::npos);
  // Said once for the file, not per hit.
  const std::string said = err.text();
  // Position 0 means that the warning comes first. The next check finds the first line end at the
  // last byte, so two hits in the file gave a single line.
  EXPECT_EQ(said.find("velmir-host: warning: cannot open /no/such/dir/a.c"), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace
}  // namespace velmir::test
