/*
 * Walks a parsed log from the top down and collects what is wrong as text that starts with the
 * JSON path of the offending value. A checker carries the growing list while sarif_problems hands
 * it one run after another. Within a run the rules and the base ids are gathered first, because
 * results and invocations are checked against them. A missing or mistyped member is recorded and
 * only the checks that need it are skipped, so one pass can report several problems in the order
 * they are met.
 */
#include "sarif_check.h"

#include <set>

namespace velmir::test {
namespace {

using json = nlohmann::json;

// Its only state is the list of problems. The path travels down as the where argument, which each
// level extends before it passes it on.
class checker {
 public:
  std::vector<std::string> problems;

  // Whether value[key] is there with the type; a problem when it is not.
  bool has(const json& value, const char* key, json::value_t type, const std::string& where) {
    // This comes before value[key] because indexing a const json with an absent key is undefined.
    // A value that is no object counts as lacking the key.
    if (!value.is_object() || !value.contains(key)) {
      problems.push_back(where + "." + key + " is missing");
      return false;
    }
    const json& member = value[key];
    // The parser stores 0 or 7 as number_unsigned and -1 as number_integer, so comparing the types
    // directly would refuse "ruleIndex": 0. is_number_integer accepts both.
    const bool right =
        type == json::value_t::number_integer ? member.is_number_integer() : member.type() == type;
    if (!right) problems.push_back(where + "." + key + " has the wrong type");
    return right;
  }

  // An absent key passes, since region properties are optional here. The type is tested before
  // get, which throws on a string; 1 passes, while 0, 1.5 and "1" are reported.
  void positive(const json& region, const char* key, const std::string& where) {
    if (region.contains(key) && (!region[key].is_number_integer() || region[key].get<long long>() < 1))
      problems.push_back(where + "." + key + " is not an integer >= 1");
  }

  // The key joins the path for the inner check, so a message without text is reported as
  // "....message.text is missing".
  void text_message(const json& holder, const char* key, const std::string& where) {
    if (has(holder, key, json::value_t::object, where))
      has(holder[key], "text", json::value_t::string, where + "." + key);
  }

  void artifact(const json& physical, const std::set<std::string>& bases, const std::string& where) {
    if (!has(physical, "artifactLocation", json::value_t::object, where)) return;
    const json& location = physical["artifactLocation"];
    has(location, "uri", json::value_t::string, where + ".artifactLocation");
    // A location without uriBaseId passes. One that has it must name a base the same run declares,
    // and is_string has to come before get, which would throw on another type.
    if (location.contains("uriBaseId") &&
        (!location["uriBaseId"].is_string() || !bases.contains(location["uriBaseId"].get<std::string>())))
      problems.push_back(where + ".artifactLocation.uriBaseId is not in originalUriBaseIds");
  }

  void region(const json& physical, const std::string& where) {
    if (!physical.contains("region")) return;
    const json& region = physical["region"];
    for (const char* key : {"startLine", "startColumn", "endLine", "endColumn"})
      positive(region, key, where + ".region");
    // Compared only when both columns are integers, as positive has already reported other types.
    // The end column is exclusive: 2 to 3 covers one character, and 2 to 2 is refused as empty.
    if (region.contains("startColumn") && region.contains("endColumn") &&
        region["startColumn"].is_number_integer() && region["endColumn"].is_number_integer() &&
        region["endColumn"].get<long long>() <= region["startColumn"].get<long long>())
      problems.push_back(where + ".region.endColumn is not behind startColumn");
  }

  void result(const json& result, const json& rules, const std::set<std::string>& bases,
              const std::string& where) {
    text_message(result, "message", where);
    // The index is looked at only when both members have the right type, so a bad ruleId is not
    // reported a second time as a mismatch.
    if (has(result, "ruleId", json::value_t::string, where) &&
        has(result, "ruleIndex", json::value_t::number_integer, where)) {
      const long long index = result["ruleIndex"].get<long long>();
      // The size is cast to signed so that a negative index is not turned into a huge unsigned
      // one. With no rules declared, every index is out of range, and rules[index] is not reached.
      if (index < 0 || index >= static_cast<long long>(rules.size()))
        problems.push_back(where + ".ruleIndex is out of range");
      else if (rules[index].value("id", "") != result["ruleId"])
        problems.push_back(where + ".ruleId is not the id of rules[ruleIndex]");
    }
    if (result.contains("partialFingerprints")) {
      if (!result["partialFingerprints"].is_object())
        problems.push_back(where + ".partialFingerprints is no object");
      for (const auto& [key, value] : result["partialFingerprints"].items())
        if (!value.is_string()) problems.push_back(where + ".partialFingerprints." + key + " is no string");
    }
    // Locations are required, but an empty array passes. This return stands last so that the
    // message, rule and fingerprint checks have run by then.
    if (!has(result, "locations", json::value_t::array, where)) return;
    for (std::size_t i = 0; i < result["locations"].size(); ++i) {
      const std::string at = where + ".locations[" + std::to_string(i) + "]";
      if (!has(result["locations"][i], "physicalLocation", json::value_t::object, at)) continue;
      artifact(result["locations"][i]["physicalLocation"], bases, at + ".physicalLocation");
      region(result["locations"][i]["physicalLocation"], at + ".physicalLocation");
    }
  }

  void invocation(const json& invocation, const std::set<std::string>& bases, const std::string& where) {
    has(invocation, "executionSuccessful", json::value_t::boolean, where);
    // has would report an absent key as missing, so optional members are asked for with contains
    // first.
    if (!invocation.contains("toolExecutionNotifications")) return;
    if (!has(invocation, "toolExecutionNotifications", json::value_t::array, where)) return;
    for (std::size_t i = 0; i < invocation["toolExecutionNotifications"].size(); ++i) {
      const json& notification = invocation["toolExecutionNotifications"][i];
      const std::string at = where + ".toolExecutionNotifications[" + std::to_string(i) + "]";
      text_message(notification, "message", at);
      if (!notification.contains("locations")) continue;
      // The path names the notification but not which of its locations is at fault.
      for (const json& location : notification["locations"])
        if (has(location, "physicalLocation", json::value_t::object, at + ".locations"))
          artifact(location["physicalLocation"], bases, at + ".locations.physicalLocation");
    }
  }

  void run(const json& run, const std::string& where) {
    // Starts as an empty array, so that results can still be checked when the tool or its rules
    // are missing or mistyped.
    json rules = json::array();
    if (has(run, "tool", json::value_t::object, where) &&
        has(run["tool"], "driver", json::value_t::object, where + ".tool")) {
      const json& driver = run["tool"]["driver"];
      has(driver, "name", json::value_t::string, where + ".tool.driver");
      if (driver.contains("rules") && has(driver, "rules", json::value_t::array, where + ".tool.driver")) {
        rules = driver["rules"];
        std::set<std::string> ids;
        for (std::size_t i = 0; i < rules.size(); ++i) {
          const std::string at = where + ".tool.driver.rules[" + std::to_string(i) + "]";
          // insert gives false for an id already in the set, so the later of two equal rules is
          // reported: with A at 0 and 1, it is rules[1].
          if (has(rules[i], "id", json::value_t::string, at) &&
              !ids.insert(rules[i]["id"].get<std::string>()).second)
            problems.push_back(at + ".id is not unique");
          for (const char* text : {"shortDescription", "fullDescription", "help"})
            if (rules[i].contains(text)) text_message(rules[i], text, at);
        }
      }
    }
    std::set<std::string> bases;
    if (run.contains("originalUriBaseIds") && has(run, "originalUriBaseIds", json::value_t::object, where))
      for (const auto& [id, location] : run["originalUriBaseIds"].items()) {
        // Entered before its uri is checked, so a base without a uri is reported once here and not
        // again at each artifact that refers to it.
        bases.insert(id);
        has(location, "uri", json::value_t::string, where + ".originalUriBaseIds." + id);
      }
    if (run.contains("automationDetails") && has(run, "automationDetails", json::value_t::object, where))
      has(run["automationDetails"], "id", json::value_t::string, where + ".automationDetails");
    // A columnKind that is no string equals neither name, so it gets this same problem.
    if (run.contains("columnKind") && run["columnKind"] != "utf16CodeUnits" &&
        run["columnKind"] != "unicodeCodePoints")
      problems.push_back(where + ".columnKind is neither utf16CodeUnits nor unicodeCodePoints");
    if (has(run, "results", json::value_t::array, where))
      for (std::size_t i = 0; i < run["results"].size(); ++i)
        result(run["results"][i], rules, bases, where + ".results[" + std::to_string(i) + "]");
    if (run.contains("invocations") && has(run, "invocations", json::value_t::array, where))
      for (std::size_t i = 0; i < run["invocations"].size(); ++i)
        invocation(run["invocations"][i], bases, where + ".invocations[" + std::to_string(i) + "]");
  }
};

}  // namespace

std::vector<std::string> sarif_problems(const json& log) {
  checker check;
  // The value is compared only once it is known to be a string, so a version of the wrong type
  // gives one problem, not two.
  if (check.has(log, "version", json::value_t::string, "log") && log["version"] != "2.1.0")
    check.problems.push_back("log.version is not 2.1.0");
  if (check.has(log, "runs", json::value_t::array, "log"))
    for (std::size_t i = 0; i < log["runs"].size(); ++i)
      check.run(log["runs"][i], "log.runs[" + std::to_string(i) + "]");
  return check.problems;
}

std::vector<std::string> sarif_problems(const std::string& text) {
  // The false turns exceptions off: bad text yields a discarded value, which becomes a problem of
  // its own instead of ending the test.
  const json log = json::parse(text, nullptr, false);
  if (log.is_discarded()) return {"the log is not JSON"};
  return sarif_problems(log);
}

}  // namespace velmir::test
