/*
 * Feeds hand-made runs to the GNU, JSON and SARIF writers and checks what they leave in memory
 * streams. Each writer takes its runs through write_run, and finish then tells it whether the host
 * itself failed. The GNU and JSON output can be read after write_run alone, while the SARIF log
 * appears only at finish. JSON and SARIF are parsed before they are compared, so spacing and the
 * order of keys do not matter.
 */
#include "host/report_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velmir::host {
namespace {

// A FILE* whose bytes the test can read afterwards.
class memory_stream {
 public:
  // The stream keeps the addresses of data_ and size_ and updates both. They are declared before
  // file_ so that their initial values are set before the stream is opened.
  memory_stream() : file_(::open_memstream(&data_, &size_)) {}
  ~memory_stream() {
    // Closing comes first because it may still write to the buffer, which then belongs to the
    // caller and has to be freed.
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // Without the flush data_ and size_ may lag behind what was written. Later writes may move the
    // buffer, so the text is returned as a copy.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

posted_message hit(std::string file, int line, int column, std::string text) {
  return {posted_message::kind::hit, std::move(text), std::move(file), line, column};
}

// Such a message has no file of its own; the expected outputs name the file of the run instead.
posted_message plain(std::string text) { return {posted_message::kind::text, std::move(text), {}, 0, 0}; }

// The text stands between two hits, so a writer that grouped messages by kind would fail the JSON
// test, which expects them in posting order.
const run_messages mixed_run = {
    "src/a.c",
    {hit("src/a.c", 12, 5, "Foo,Bar. Fix: Baz"), plain("File not found!"), hit("src/a.c", 13, 1, "X,Y. Fix: Z")}};

// A line that is not JSON makes parse throw, which fails the calling test.
std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(GnuWriter, HitsOnOutAndTextsOnErrInPostingOrder) {
  memory_stream out, err;
  const auto writer = make_gnu_writer({out.file(), err.file(), false, false});
  writer->write_run(mixed_run);
  writer->finish(false);
  EXPECT_EQ(out.text(),
            "src/a.c:12:5: warning: Foo,Bar. Fix: Baz\n"
            "src/a.c:13:1: warning: X,Y. Fix: Z\n");
  EXPECT_EQ(err.text(), "velmir-host: src/a.c: File not found!\n");
}

TEST(GnuWriter, ColoursOnlyTheStreamsAskedFor) {
  memory_stream out, err;
  const auto writer = make_gnu_writer({out.file(), err.file(), true, false});
  writer->write_run(mixed_run);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the coloured line.
  EXPECT_EQ(out.text().rfind("\033[1msrc/a.c:12:5:\033[0m \033[1;35mwarning:\033[0m Foo,Bar. Fix: Baz\n", 0), 0u)
      << out.text();
  EXPECT_EQ(err.text(), "velmir-host: src/a.c: File not found!\n");
}

// -32768 is the lowest value of a signed 16-bit number. The GNU writer prints it unchanged,
// whereas the SARIF writer leaves out the region for a line below 1.
TEST(GnuWriter, NegativeLineNumbersAsTheFilterReadThem) {
  memory_stream out, err;
  make_gnu_writer({out.file(), err.file(), false, false})->write_run({"a.c", {hit("a.c", -32768, 1, "T")}});
  EXPECT_EQ(out.text(), "a.c:-32768:1: warning: T\n");
}

TEST(JsonWriter, OneObjectPerMessageWithItsFields) {
  memory_stream out;
  const auto writer = make_json_writer(out.file());
  writer->write_run(mixed_run);
  writer->finish(true);
  const std::vector<nlohmann::json> lines = json_lines(out.text());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(
                          R"({"type":"hit","file":"src/a.c","line":12,"column":5,"text":"Foo,Bar. Fix: Baz"})"));
  EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"type":"text","file":"src/a.c","text":"File not found!"})"));
  EXPECT_EQ(lines[2]["line"], 13);
}

TEST(JsonWriter, BytesThatAreNotUtf8AreReplacedAndNothingIsLost) {
  memory_stream out;
  const auto writer = make_json_writer(out.file());
  // The literal is split after \xff because a hex escape takes in every hex digit that follows,
  // and B is one. The lone \xc3 begins a two-byte character that never ends.
  writer->write_run({"caf\xe9.c", {hit("caf\xe9.c", 1, 1, "A\xff" "B \"q\" \\ \t"), plain("\xc3")}});
  const std::vector<nlohmann::json> lines = json_lines(out.text());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["file"], "caf\xef\xbf\xbd.c");
  EXPECT_EQ(lines[0]["text"], "A\xef\xbf\xbd" "B \"q\" \\ \t");
  EXPECT_EQ(lines[1]["file"], "caf\xef\xbf\xbd.c");
  EXPECT_EQ(lines[1]["text"], "\xef\xbf\xbd");
}

nlohmann::json sarif_of(const std::vector<run_messages>& runs, bool host_failed) {
  memory_stream out;
  const auto writer = make_sarif_writer(out.file(), "9.8.7");
  for (const run_messages& run : runs) writer->write_run(run);
  // The helper returns a value, so it can use EXPECT but not ASSERT, which needs a void function.
  EXPECT_TRUE(out.text().empty()) << "the log comes whole at the end";
  writer->finish(host_failed);
  return nlohmann::json::parse(out.text());
}

TEST(SarifWriter, OneRunWithTheToolHitsAndNotifications) {
  const nlohmann::json log = sarif_of({mixed_run}, false);
  EXPECT_EQ(log["version"], "2.1.0");
  EXPECT_NE(log["$schema"].get<std::string>().find("sarif-schema-2.1.0"), std::string::npos);
  ASSERT_EQ(log["runs"].size(), 1u);
  const nlohmann::json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "velmir");
  EXPECT_EQ(run["tool"]["driver"]["version"], "9.8.7");

  ASSERT_EQ(run["results"].size(), 2u);
  const nlohmann::json& result = run["results"][0];
  EXPECT_EQ(result["ruleId"], "Foo");
  EXPECT_EQ(result["level"], "warning");
  EXPECT_EQ(result["message"]["text"], "Foo,Bar. Fix: Baz");
  const nlohmann::json& location = result["locations"][0]["physicalLocation"];
  EXPECT_EQ(location["artifactLocation"]["uri"], "src/a.c");
  EXPECT_EQ(location["region"]["startLine"], 12);
  EXPECT_EQ(location["region"]["startColumn"], 5);

  const nlohmann::json& invocation = run["invocations"][0];
  // The host reported no failure here; the one text message alone makes the run unsuccessful.
  EXPECT_EQ(invocation["executionSuccessful"], false);
  ASSERT_EQ(invocation["toolExecutionNotifications"].size(), 1u);
  const nlohmann::json& notification = invocation["toolExecutionNotifications"][0];
  EXPECT_EQ(notification["message"]["text"], "File not found!");
  EXPECT_EQ(notification["level"], "error");
  EXPECT_EQ(notification["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "src/a.c");
}

TEST(SarifWriter, SuccessfulOnlyWithoutTextsAndHostErrors) {
  const run_messages hits_only = {"a.c", {hit("a.c", 1, 1, "A,B")}};
  EXPECT_EQ(sarif_of({hits_only}, false)["runs"][0]["invocations"][0]["executionSuccessful"], true);
  EXPECT_EQ(sarif_of({hits_only}, true)["runs"][0]["invocations"][0]["executionSuccessful"], false);
  // Without a single write_run the log still has to hold one run, with no results in it.
  const nlohmann::json empty = sarif_of({}, false);
  EXPECT_TRUE(empty["runs"][0]["results"].empty());
}

struct uri_case {
  const char* file;
  const char* uri;
};

TEST(SarifWriter, FileUrisArePercentEncoded) {
  const uri_case cases[] = {
      {"src/a.c", "src/a.c"},
      {"my file.c", "my%20file.c"},
      {"a~b_c-d.e", "a~b_c-d.e"},
      {"100%#?.c", "100%25%23%3F.c"},
      {"back\\slash.c", "back%5Cslash.c"},
      {"\xc3\xa4.c", "%C3%A4.c"},
      {"\xff.c", "%FF.c"},
      {"/abs/x.c", "file:///abs/x.c"},
      {"./rel.c", "./rel.c"},
  };
  for (const uri_case& test : cases) {
    const nlohmann::json log = sarif_of({{test.file, {hit(test.file, 1, 1, "R,T")}}}, false);
    EXPECT_EQ(log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
              test.uri)
        << test.file;
  }
}

TEST(SarifWriter, RuleIdIsTheTextUpToTheFirstCommaAndRegionsCountFromOne) {
  const nlohmann::json log = sarif_of(
      {{"a.c", {hit("a.c", 0, 12, "no comma"), hit("a.c", 3, 0, "a,b,c"), hit("a.c", -4, -1, ",x")}}}, false);
  const nlohmann::json& results = log["runs"][0]["results"];
  EXPECT_EQ(results[0]["ruleId"], "no comma");
  EXPECT_FALSE(results[0]["locations"][0]["physicalLocation"].contains("region"));
  EXPECT_EQ(results[1]["ruleId"], "a");
  // Comparing the whole object also proves that no startColumn was written.
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"], nlohmann::json::parse(R"({"startLine":3})"));
  EXPECT_EQ(results[2]["ruleId"], "");
}

TEST(SarifWriter, BytesThatAreNotUtf8AreReplaced) {
  const nlohmann::json log = sarif_of({{"a.c", {hit("a.c", 1, 1, "R\xfe,T"), plain("bad \xc0")}}}, false);
  EXPECT_EQ(log["runs"][0]["results"][0]["ruleId"], "R\xef\xbf\xbd");
  EXPECT_EQ(log["runs"][0]["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"],
            "bad \xef\xbf\xbd");
}

}  // namespace
}  // namespace velmir::host
