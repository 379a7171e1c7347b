// The SARIF log of whole runs of the host: what a code-scanning service
// needs to describe the rules and to follow a finding across commits.
#include <nlohmann/json.hpp>

#include "program/host_program_fixture.h"
#include "print/sarif_check.h"

namespace velmir::test {
namespace {

const char* const other_sections =
    "[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n";

class HostSarif : public HostProgram {
 protected:
  HostSarif() {
    write_file(in_tree("rules.ini"),
               "[APIS]\nstrcpy(=1;copies without a bound;use snprintf()\ngets(=1;reads without a bound\n" +
                   std::string(other_sections));
  }

  nlohmann::json sarif(const std::vector<std::string>& arguments, int expected_status = 1) {
    std::vector<std::string> all = {"--format", "sarif"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const program_result result = host(all);
    EXPECT_EQ(result.exit_status, expected_status) << result.err;
    last_err = result.err;
    EXPECT_EQ(sarif_problems(result.out), std::vector<std::string>());
    return nlohmann::json::parse(result.out);
  }

  std::string last_err;
};

TEST_F(HostSarif, RulesIndexesColumnsFingerprintsAndCategory) {
  write_file(in_tree("src/a.c"),
             "int main() {\n  gets(b); strcpy(a, b);\n  \xc3\xa4\xf0\x9f\x98\x80 strcpy(c, d);\n}\n");
  write_file(in_tree("src/b.c"), "gets(x);\n");
  const nlohmann::json run = sarif({"--sarif-category", "velmir/c", "rules.ini", "src"})["runs"][0];
  EXPECT_EQ(run["automationDetails"]["id"], "velmir/c/");
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"],
            "file://" + std::filesystem::canonical(tree()).string() + "/");
  // In the order of the first hits; on a line the scanner reports its hits in rule order.
  EXPECT_EQ(run["tool"]["driver"]["rules"], nlohmann::json::parse(R"json([
      {"id":"strcpy(","shortDescription":{"text":"copies without a bound"},
       "fullDescription":{"text":"copies without a bound"},"help":{"text":"use snprintf()"},
       "defaultConfiguration":{"level":"warning"}},
      {"id":"gets(","shortDescription":{"text":"reads without a bound"},
       "fullDescription":{"text":"reads without a bound"},"help":{"text":"Unknown"},
       "defaultConfiguration":{"level":"warning"}}])json"));

  struct expected_result {
    const char* uri;
    int index;
    const char* region;
    const char* fingerprint;
  };
  // Line 3: "ä" is one unit and the emoji two, so byte column 10 is unit column 7.
  const expected_result expected[] = {
      {"src/a.c", 0, R"({"startLine":2,"startColumn":12,"endColumn":19})", "c8f0e1255c752994:1"},
      {"src/a.c", 1, R"({"startLine":2,"startColumn":3,"endColumn":8})", "c8f0e1255c752994:1"},
      {"src/a.c", 0, R"({"startLine":3,"startColumn":7,"endColumn":14})", "32a9dee3becd28ad:1"},
      {"src/b.c", 1, R"({"startLine":1,"startColumn":1,"endColumn":6})", "4510c57faa786190:1"},
  };
  const nlohmann::json& results = run["results"];
  ASSERT_EQ(results.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const nlohmann::json& location = results[i]["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"]["uri"], expected[i].uri) << i;
    EXPECT_EQ(location["artifactLocation"]["uriBaseId"], "%SRCROOT%") << i;
    EXPECT_EQ(results[i]["ruleIndex"], expected[i].index) << i;
    EXPECT_EQ(location["region"], nlohmann::json::parse(expected[i].region)) << i;
    EXPECT_EQ(results[i]["partialFingerprints"]["primaryLocationLineHash"], expected[i].fingerprint) << i;
  }
}

// Code-scanning services take 25,000 results in a run: the first ones stay,
// the log and standard error say what was left out, and the exit status
// still counts every hit.
TEST_F(HostSarif, TheFirst25000ResultsAreKept) {
  std::string many;
  for (int line = 0; line < 25010; ++line) many += "gets(x);\n";
  write_file(in_tree("many.c"), many);
  write_file(in_tree("later.c"), "strcpy(a, b);\n");
  const nlohmann::json run = sarif({"rules.ini", "many.c", "later.c"})["runs"][0];
  ASSERT_EQ(run["results"].size(), 25000u);
  EXPECT_EQ(run["results"][24999]["locations"][0]["physicalLocation"]["region"]["startLine"], 25000);
  EXPECT_EQ(run["tool"]["driver"]["rules"].size(), 1u) << "only rules of the results kept";
  const std::string said =
      "the log holds the first 25000 of 25011 results, as many as code-scanning services take in one run";
  EXPECT_EQ(last_err, "velmir-host: warning: " + said + "\n");
  const nlohmann::json& notifications = run["invocations"][0]["toolExecutionNotifications"];
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0]["level"], "warning");
  EXPECT_EQ(notifications[0]["message"]["text"], said);
  EXPECT_EQ(run["invocations"][0]["executionSuccessful"], true);
}

}  // namespace
}  // namespace velmir::test
