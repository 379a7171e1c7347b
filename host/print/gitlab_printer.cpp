// GitLab's Code Quality report: one JSON array of issues. GitLab tells new
// issues from old ones by their fingerprints, compared with the target
// branch's report, so a fingerprint must stay when code moves and differ
// between any two issues (identical ones collapse into one). It is made as
// a baseline knows a hit: rule, path and the hash of the line's text, with
// the ordinal among the hits of the file that share all three.
#include <nlohmann/json.hpp>

#include <unordered_map>

#include "host/gate/hit_line_text.h"
#include "host/print/message_printer.h"
#include "host/print/sarif_rules.h"

namespace velmir::host {
namespace {

// FNV-1a, 64 bits, over the fields each ended by a byte 0, which none of
// them holds.
std::uint64_t hash_of_fields(std::string_view rule, std::string_view path, std::uint64_t line_hash,
                             std::uint64_t ordinal) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](std::string_view field) {
    for (const char byte : field) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    hash *= 1099511628211ull;
  };
  add(rule);
  add(path);
  add(std::to_string(line_hash));
  add(std::to_string(ordinal));
  return hash;
}

std::string hex_of(std::uint64_t value) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return hex;
}

// Relative, with "/" and without a leading "./", as GitLab matches paths.
std::string report_path(const posted_message& hit) {
  std::string_view path = hit.key.empty() ? hit.file : hit.key;
  while (path.starts_with("./")) path.remove_prefix(2);
  return std::string(path);
}

class gitlab_printer final : public message_printer {
 public:
  gitlab_printer(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  void write(const posted_message& message) override {
    if (message.type == posted_message::kind::text) {
      // The report has no place for them.
      if (err_ != nullptr)
        std::fprintf(err_, "velmir-host: %.*s: %.*s\n", static_cast<int>(message.file.size()), message.file.data(),
                     static_cast<int>(message.whole().size()), message.whole().data());
      return;
    }
    const std::string path = report_path(message);
    if (path != path_) {
      path_ = path;
      ordinals_.clear();
      lines_.close();
    }
    const std::string_view rule = split_rule_text(message.whole()).id;
    const std::uint64_t hash = line_hash_of(message);
    const std::uint64_t ordinal = ordinals_[hash_of_fields(rule, "", hash, 0)]++;
    const nlohmann::ordered_json issue = {
        {"description", message.whole()},
        {"check_name", rule},
        {"fingerprint", hex_of(hash_of_fields(rule, path, hash, ordinal))},
        {"severity", "minor"},
        {"location", {{"path", path}, {"lines", {{"begin", message.line}}}}}};
    // Bytes that are not UTF-8 become U+FFFD rather than losing the issue.
    std::fprintf(out_, "%s\n  %s", issues_ == 0 ? "[" : ",",
                 issue.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    ++issues_;
  }

  host_status finish(bool) override {
    std::fputs(issues_ == 0 ? "[]\n" : "\n]\n", out_);
    return std::nullopt;
  }

 private:
  // 0 for a line that cannot be read again (a pipe, a file that changed):
  // the ordinal still tells its hits apart.
  std::uint64_t line_hash_of(const posted_message& hit) {
    const result<const hit_lines*> lines = lines_.at(hit.file, hit.line);
    if (lines.ok() && lines.value() != nullptr) return lines.value()->line.hash;
    if (!lines.ok() && err_ != nullptr && warned_ != path_) {
      warned_ = path_;
      std::fprintf(err_, "velmir-host: warning: %s; its fingerprints do not follow its lines\n",
                   lines.error().message().c_str());
    }
    return 0;
  }

  std::FILE* out_;
  std::FILE* err_;
  std::size_t issues_ = 0;
  std::string path_;    // of the hits being written
  std::string warned_;  // the last path whose lines could not be read
  // The hits of path_ so far by the fingerprint of their rule and line
  // alone: two that share it share both, all but once in 2^64.
  std::unordered_map<std::uint64_t, std::uint64_t> ordinals_;
  hit_line_text lines_{true};
};

}  // namespace

std::unique_ptr<message_printer> make_gitlab_printer(std::FILE* out, std::FILE* err) {
  return std::make_unique<gitlab_printer>(out, err);
}

}  // namespace velmir::host
