// One SARIF 2.1.0 log with one run, the form code-scanning services take.
#include <nlohmann/json.hpp>

#include "host/report_writer.h"

namespace velmir::host {
namespace {

using json = nlohmann::ordered_json;

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// A relative path stays a relative reference; an absolute one becomes a
// file URI. Every byte but the unreserved ones and "/" is percent-encoded,
// so the URI is plain ASCII whatever the file name holds.
std::string file_uri(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = (!path.empty() && path.front() == '/') ? "file://" : "";
  for (unsigned char c : path) {
    if (unreserved(c) || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

json artifact(const std::string& file) { return {{"uri", file_uri(file)}}; }

// The rule's name is what the message text holds before its first ",".
std::string rule_id(const std::string& text) { return text.substr(0, text.find(',')); }

json hit_result(const posted_message& hit) {
  json physical = {{"artifactLocation", artifact(hit.file)}};
  // SARIF counts from 1; a line or column that the filter read as 0 or
  // below is left out rather than made up.
  json region = json::object();
  if (hit.line >= 1) region["startLine"] = hit.line;
  if (hit.line >= 1 && hit.column >= 1) region["startColumn"] = hit.column;
  if (!region.empty()) physical["region"] = region;
  return {{"ruleId", rule_id(hit.text)},
          {"level", "warning"},
          {"message", {{"text", hit.text}}},
          {"locations", json::array({{{"physicalLocation", physical}}})}};
}

json text_notification(const std::string& source, const std::string& text) {
  return {{"level", "error"},
          {"message", {{"text", text}}},
          {"locations", json::array({{{"physicalLocation", {{"artifactLocation", artifact(source)}}}}})}};
}

class sarif_writer final : public report_writer {
 public:
  sarif_writer(std::FILE* out, const char* tool_version) : out_(out), tool_version_(tool_version) {}

  void write_run(const run_messages& run) override {
    for (const posted_message& message : run.messages) {
      if (message.type == posted_message::kind::hit)
        results_.push_back(hit_result(message));
      else
        notifications_.push_back(text_notification(run.source, message.text));
    }
  }

  void finish(bool host_failed) override {
    const json invocation = {{"executionSuccessful", notifications_.empty() && !host_failed},
                             {"toolExecutionNotifications", notifications_}};
    const json log = {
        {"$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs", json::array({{{"tool", {{"driver", {{"name", "velmir"}, {"version", tool_version_}}}}},
                                {"invocations", json::array({invocation})},
                                {"results", results_}}})}};
    // Bytes that are not UTF-8 become U+FFFD rather than losing the message.
    const std::string text = log.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", text.c_str());
  }

 private:
  std::FILE* out_;
  std::string tool_version_;
  json results_ = json::array();
  json notifications_ = json::array();
};

}  // namespace

std::unique_ptr<report_writer> make_sarif_writer(std::FILE* out, const char* tool_version) {
  return std::make_unique<sarif_writer>(out, tool_version);
}

}  // namespace velmir::host
