// The check that every SARIF log of the tests goes through finds what it
// is there to find.
#include "print/sarif_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmir::test {
namespace {

// The log the cases start from, with no problems of its own. Its values sit close to the limits,
// so that a small change breaks one rule: index 0 is the only valid one, endColumn 3 is just
// behind startColumn 2, and the artifact refers to the one base declared.
const nlohmann::json good = nlohmann::json::parse(R"({
  "version": "2.1.0",
  "runs": [{
    "automationDetails": {"id": "c/"},
    "originalUriBaseIds": {"%SRCROOT%": {"uri": "file:///t/"}},
    "results": [{"ruleId": "A", "ruleIndex": 0, "message": {"text": "A,x"},
                 "locations": [{"physicalLocation": {"artifactLocation": {"uri": "a.c", "uriBaseId": "%SRCROOT%"},
                                                     "region": {"startLine": 1, "startColumn": 2, "endColumn": 3}}}],
                 "partialFingerprints": {"primaryLocationLineHash": "1:1"}}],
    "tool": {"driver": {"name": "velmir", "rules": [{"id": "A"}]}},
    "invocations": [{"executionSuccessful": true, "toolExecutionNotifications": []}]
  }]
})");

// spoil changes the log it is given in place; problem is the full text expected, path included.
struct problem_case {
  std::function<void(nlohmann::json&)> spoil;
  std::string problem;
};

TEST(SarifCheck, FindsEachKindOfProblem) {
  // Checked first, since a problem in the unspoiled log would turn up in the cases below as well.
  EXPECT_EQ(sarif_problems(good), std::vector<std::string>());
  const std::string result = "log.runs[0].results[0]";
  // Each change is chosen to cause exactly one problem. A second rule A leaves index 0 pointing at
  // the first, and dropping originalUriBaseIds, itself optional, only breaks the reference to it.
  const problem_case cases[] = {
      {[](nlohmann::json& log) { log["version"] = "2.0.0"; }, "log.version is not 2.1.0"},
      {[](nlohmann::json& log) { log["runs"][0]["tool"]["driver"].erase("name"); },
       "log.runs[0].tool.driver.name is missing"},
      {[](nlohmann::json& log) { log["runs"][0]["tool"]["driver"]["rules"].push_back({{"id", "A"}}); },
       "log.runs[0].tool.driver.rules[1].id is not unique"},
      {[](nlohmann::json& log) { log["runs"][0]["results"][0]["message"].erase("text"); },
       result + ".message.text is missing"},
      {[](nlohmann::json& log) { log["runs"][0]["results"][0]["ruleIndex"] = 1; },
       result + ".ruleIndex is out of range"},
      {[](nlohmann::json& log) { log["runs"][0]["results"][0]["ruleId"] = "B"; },
       result + ".ruleId is not the id of rules[ruleIndex]"},
      {[](nlohmann::json& log) {
         // The largest integer that is still refused, as lines count from 1.
         log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"]["startLine"] = 0;
       },
       result + ".locations[0].physicalLocation.region.startLine is not an integer >= 1"},
      {[](nlohmann::json& log) {
         // Equal to startColumn, which shows that the end must be greater and not merely no
         // smaller.
         log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"]["endColumn"] = 2;
       },
       result + ".locations[0].physicalLocation.region.endColumn is not behind startColumn"},
      {[](nlohmann::json& log) { log["runs"][0]["results"][0]["partialFingerprints"]["primaryLocationLineHash"] = 1; },
       result + ".partialFingerprints.primaryLocationLineHash is no string"},
      {[](nlohmann::json& log) { log["runs"][0]["automationDetails"]["id"] = 7; },
       "log.runs[0].automationDetails.id has the wrong type"},
      {[](nlohmann::json& log) { log["runs"][0]["invocations"][0]["executionSuccessful"] = "yes"; },
       "log.runs[0].invocations[0].executionSuccessful has the wrong type"},
      {[](nlohmann::json& log) { log["runs"][0].erase("originalUriBaseIds"); },
       result + ".locations[0].physicalLocation.artifactLocation.uriBaseId is not in originalUriBaseIds"},
  };
  for (const problem_case& test : cases) {
    // A fresh copy for each case, so that changes do not add up.
    nlohmann::json log = good;
    test.spoil(log);
    // Comparing the whole list also catches a check that reports too much.
    EXPECT_EQ(sarif_problems(log), std::vector<std::string>{test.problem});
  }
  // The std::string is spelled out because a bare literal converts to json as readily as to a
  // string, which makes the call ambiguous.
  EXPECT_EQ(sarif_problems(std::string("{")), std::vector<std::string>{"the log is not JSON"});
}

}  // namespace
}  // namespace velmir::test
