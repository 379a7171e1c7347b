// One SARIF 2.1.0 log with one run, the form code-scanning services take.
#include <nlohmann/json.hpp>

#include "host/error/terminal_text.h"
#include "host/platform/file_access.h"
#include "host/print/message_printer.h"
#include "host/print/sarif_rules.h"
#include "host/print/source_reread.h"

namespace velmir::host {
namespace {

using json = nlohmann::ordered_json;

// Code-scanning services take no more results in one run.
constexpr std::size_t max_results = 25000;

json artifact(std::string_view file, const uri_base& base) {
  const artifact_uri where = sarif_uri(file, base);
  json location = {{"uri", where.uri}};
  if (where.under_root) location["uriBaseId"] = source_root_id;
  return location;
}

json notification(const char* level, std::string_view text, std::string_view file, const uri_base& base) {
  return {{"level", level},
          {"message", {{"text", text}}},
          {"locations", json::array({{{"physicalLocation", {{"artifactLocation", artifact(file, base)}}}}})}};
}

json rule_object(const sarif_rule& rule) {
  json object = {{"id", rule.id},
                 {"shortDescription", {{"text", rule.description}}},
                 {"fullDescription", {{"text", rule.description}}}};
  if (rule.fix) object["help"] = {{"text", *rule.fix}};
  object["defaultConfiguration"] = {{"level", "warning"}};
  return object;
}

// Code-scanning services read the id as "CATEGORY/RUN"; without a run
// part it names the category.
std::string automation_id(const std::string& category) {
  return category.ends_with('/') ? category : category + "/";
}

// Bytes that are not UTF-8 become U+FFFD rather than losing the message.
std::string dumped(const json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr const char* schema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The log is opened at once and each result written as it comes, one a
// line, so that memory does not grow with the hits. The tool with its
// rules follows the results, since the rules are known only at the end;
// the invocation, with the notifications, closes the log.
class sarif_printer final : public message_printer {
 public:
  sarif_printer(std::FILE* out, sarif_settings settings) : out_(out), settings_(std::move(settings)) {
    std::fprintf(out_, "{\n  \"$schema\": \"%s\",\n  \"version\": \"2.1.0\",\n  \"runs\": [{\n", schema);
    if (!settings_.category.empty())
      std::fprintf(out_, "    \"automationDetails\": %s,\n",
                   dumped({{"id", automation_id(settings_.category)}}).c_str());
    if (!settings_.base.root.empty()) {
      const json bases = {{source_root_id, {{"uri", folder_uri(settings_.base.root)}}}};
      std::fprintf(out_, "    \"originalUriBaseIds\": %s,\n", dumped(bases).c_str());
    }
    std::fputs("    \"columnKind\": \"utf16CodeUnits\",\n    \"results\": [", out_);
  }

  void write(const posted_message& message) override {
    if (message.type == posted_message::kind::text) {
      // Kept as text: the scanner says little besides its hits.
      add_notification(notification("error", message.text, message.file, settings_.base));
      return;
    }
    if (written_ == max_results) {
      ++left_out_;
      return;
    }
    std::fprintf(out_, "%s\n      %s", written_ > 0 ? "," : "", dumped(hit_result(message)).c_str());
    ++written_;
  }

  void note_host_error(const host_error& error) override {
    add_notification({{"level", "error"}, {"message", {{"text", error.message()}}}});
  }

  host_status finish(bool host_failed) override {
    if (left_out_ > 0) {
      const std::string text = "the log holds the first " + std::to_string(max_results) + " of " +
                               std::to_string(max_results + left_out_) +
                               " results, as many as code-scanning services take in one run";
      add_notification({{"level", "warning"}, {"message", {{"text", text}}}});
      warnings_.push_back(text);
    }
    if (settings_.err != nullptr)
      for (const std::string& warning : warnings_)
        std::fprintf(settings_.err, "velmir-host: warning: %s\n",
                     shown(warning, platform::is_terminal(settings_.err)).c_str());
    const bool successful = !any_error_ && !host_failed;
    json driver = {{"name", "velmir"}, {"version", settings_.tool_version}, {"rules", json::array()}};
    for (const sarif_rule& rule : rules_.rules()) driver["rules"].push_back(rule_object(rule));
    std::fprintf(out_, "%s],\n", written_ > 0 ? "\n    " : "");
    std::fprintf(out_, "    \"tool\": %s,\n", dumped({{"driver", driver}}).c_str());
    std::fprintf(out_,
                 "    \"invocations\": [{\"executionSuccessful\":%s,"
                 "\"toolExecutionNotifications\":[%s]}]\n",
                 successful ? "true" : "false", notifications_.c_str());
    std::fputs("  }]\n}\n", out_);
    return std::nullopt;
  }

 private:
  void add_notification(const json& value) {
    if (value.at("level") == "error") any_error_ = true;
    if (!notifications_.empty()) notifications_ += ',';
    notifications_ += dumped(value);
  }

  // The file of the hit, read again; null when it cannot be, which is said
  // once per file.
  source_reread* source_of(std::string_view file) {
    if (file != source_file_) {
      source_file_ = file;
      source_.reset();
      result<std::unique_ptr<source_reread>> opened = source_reread::open(path_to_read(file, settings_.base));
      if (opened.ok()) {
        source_ = std::move(opened.value());
      } else {
        cannot_reread(opened.error());
      }
    }
    return source_.get();
  }

  void cannot_reread(const host_error& why) {
    const std::string text =
        source_file_ + ": " + why.message() + "; its results have no columns or fingerprints";
    add_notification(notification("warning", text, source_file_, settings_.base));
    warnings_.push_back(text);
    source_.reset();
  }

  json hit_result(const posted_message& hit) {
    const std::size_t rule = rules_.index_of(hit.whole());
    json physical = {{"artifactLocation", artifact(hit.file, settings_.base)}};
    source_reread* source = source_of(hit.file);
    // SARIF counts from 1; a line or column that the filter read as 0 or
    // below is left out rather than made up, and so are columns that the
    // file's text cannot give in UTF-16 units.
    json region = json::object();
    if (hit.line >= 1) region["startLine"] = hit.line;
    if (hit.line >= 1 && hit.column >= 1 && source != nullptr) {
      const std::string_view name = rules_.rules()[rule].id;
      const result<column_span> span =
          source->columns(hit.line, hit.column, static_cast<std::int64_t>(name.size()));
      if (span.ok()) {
        region["startColumn"] = span.value().start;
        region["endColumn"] = span.value().end;
      } else {
        cannot_reread(span.error());
        source = nullptr;
      }
    }
    if (!region.empty()) physical["region"] = region;
    json entry = {{"ruleId", rules_.rules()[rule].id},
                  {"ruleIndex", rule},
                  {"level", "warning"},
                  {"message", {{"text", hit.whole()}}},
                  {"locations", json::array({{{"physicalLocation", physical}}})}};
    if (source != nullptr) {
      const result<std::optional<std::string>> fingerprint = source->fingerprint(hit.line);
      if (!fingerprint.ok()) {
        cannot_reread(fingerprint.error());
      } else if (fingerprint.value()) {
        entry["partialFingerprints"] = {{"primaryLocationLineHash", *fingerprint.value()}};
      }
    }
    return entry;
  }

  std::FILE* out_;
  sarif_settings settings_;
  sarif_rule_list rules_;
  std::size_t written_ = 0;
  std::size_t left_out_ = 0;   // results past max_results
  std::string notifications_;  // the notifications so far, as JSON separated by ","
  bool any_error_ = false;
  std::vector<std::string> warnings_;  // for standard error at the end, after any progress line
  std::string source_file_;
  std::unique_ptr<source_reread> source_;
};

}  // namespace

std::unique_ptr<message_printer> make_sarif_printer(std::FILE* out, sarif_settings settings) {
  return std::make_unique<sarif_printer>(out, std::move(settings));
}

}  // namespace velmir::host
