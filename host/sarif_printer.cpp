// One SARIF 2.1.0 log with one run, the form code-scanning services take.
#include <nlohmann/json.hpp>

#include "host/message_printer.h"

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
std::string file_uri(std::string_view path) {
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

json artifact(std::string_view file) { return {{"uri", file_uri(file)}}; }

// The rule's name is what the message text holds before its first ",".
std::string_view rule_id(std::string_view text) { return text.substr(0, text.find(',')); }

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

json text_notification(const posted_message& text) {
  return {{"level", "error"},
          {"message", {{"text", text.text}}},
          {"locations", json::array({{{"physicalLocation", {{"artifactLocation", artifact(text.file)}}}}})}};
}

// Bytes that are not UTF-8 become U+FFFD rather than losing the message.
std::string dumped(const json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr const char* schema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The log is opened at once and each result written as it comes, one a
// line, so that memory does not grow with the hits; the invocation, with
// the notifications of the plain texts, closes the log at the end.
class sarif_printer final : public message_printer {
 public:
  sarif_printer(std::FILE* out, const char* tool_version) : out_(out) {
    const json tool = {{"driver", {{"name", "velmir"}, {"version", tool_version}}}};
    std::fprintf(out_, "{\n  \"$schema\": \"%s\",\n  \"version\": \"2.1.0\",\n", schema);
    std::fprintf(out_, "  \"runs\": [{\n    \"tool\": %s,\n    \"results\": [", dumped(tool).c_str());
  }

  void write(const posted_message& message) override {
    if (message.type == posted_message::kind::text) {
      // Kept as text: the scanner says little besides its hits.
      if (!notifications_.empty()) notifications_ += ',';
      notifications_ += dumped(text_notification(message));
      return;
    }
    std::fprintf(out_, "%s\n      %s", any_result_ ? "," : "", dumped(hit_result(message)).c_str());
    any_result_ = true;
  }

  void finish(bool host_failed) override {
    const bool successful = notifications_.empty() && !host_failed;
    std::fprintf(out_, "%s],\n", any_result_ ? "\n    " : "");
    std::fprintf(out_,
                 "    \"invocations\": [{\"executionSuccessful\":%s,"
                 "\"toolExecutionNotifications\":[%s]}]\n",
                 successful ? "true" : "false", notifications_.c_str());
    std::fputs("  }]\n}\n", out_);
  }

 private:
  std::FILE* out_;
  bool any_result_ = false;
  std::string notifications_;  // the notifications so far, as JSON separated by ","
};

}  // namespace

std::unique_ptr<message_printer> make_sarif_printer(std::FILE* out, const char* tool_version) {
  return std::make_unique<sarif_printer>(out, tool_version);
}

}  // namespace velmir::host
