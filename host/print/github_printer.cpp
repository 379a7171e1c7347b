// GitHub's workflow commands, one "::warning ...::MESSAGE" line per hit,
// which the runner turns into annotations of the files; and, when the
// step has a summary file, a Markdown summary appended to it at the end,
// since the runner shows only the first few annotations of a step.
#include <cstring>
#include <map>
#include <vector>

#include "host/platform/file_access.h"
#include "host/print/message_printer.h"
#include "host/print/sarif_rules.h"

namespace velmir::host {
namespace {

// The runner's toolkit escapes a message so; a property value also gets
// ":" and ",", which would end it. The message must not get those two:
// they would show as %3A and %2C.
std::string command_escaped(std::string_view text, bool property) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    switch (byte) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += byte;
    }
  }
  return out;
}

// Text in a Markdown table cell: every ASCII punctuation character
// escaped, so that markup, HTML and "|" show as typed; a line end or other
// control character becomes a blank.
std::string markdown_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7f) {
      out += ' ';
    } else {
      if (code < 0x80 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", byte) != nullptr) out += '\\';
      out += byte;
    }
  }
  return out;
}

// The runner takes at most 1 MiB of summary from a step.
constexpr std::uint64_t summary_limit = 1024 * 1024;
// Hits listed in the summary; the counts cover all of them.
constexpr std::size_t summary_hits = 50;

struct summary_hit {
  std::string path, rule, text;
  std::int64_t line;
};

class github_printer final : public message_printer {
 public:
  github_printer(std::FILE* out, std::string summary) : out_(out), summary_path_(std::move(summary)) {}

  void write(const posted_message& message) override {
    const std::string path = platform::with_slashes(std::string(message.key.empty() ? message.file : message.key));
    if (message.type == posted_message::kind::text) {
      std::fprintf(out_, "::error file=%s::%s\n", command_escaped(path, true).c_str(),
                   command_escaped(message.whole(), false).c_str());
      ++texts_;
      return;
    }
    const std::string_view rule = split_rule_text(message.whole()).id;
    std::string properties = "file=" + command_escaped(path, true);
    if (message.line >= 1) properties += ",line=" + std::to_string(message.line);
    if (message.line >= 1 && message.column >= 1) {
      properties += ",col=" + std::to_string(message.column);
      properties += ",endColumn=" + std::to_string(message.column + static_cast<std::int64_t>(rule.size()));
    }
    properties += ",title=" + command_escaped(rule, true);
    std::fprintf(out_, "::warning %s::%s\n", properties.c_str(), command_escaped(message.whole(), false).c_str());
    if (summary_path_.empty()) return;
    ++counts_[std::string(rule)];
    ++hits_;
    if (first_hits_.size() < summary_hits)
      first_hits_.push_back({path, std::string(rule), std::string(message.whole()), message.line});
  }

  host_status finish(bool) override {
    if (summary_path_.empty()) return std::nullopt;
    std::FILE* summary = std::fopen(summary_path_.c_str(), "ab");
    if (summary == nullptr) return errno_error("cannot write the step summary " + summary_path_);
    const std::string text = summary_text(summary_limit - std::min(summary_limit, size_of_summary()));
    const bool written = std::fwrite(text.data(), 1, text.size(), summary) == text.size();
    const bool closed = std::fclose(summary) == 0;
    if (!written || !closed) return errno_error("cannot write the step summary " + summary_path_);
    return std::nullopt;
  }

 private:
  std::uint64_t size_of_summary() const {
    platform::file_facts facts;
    return platform::look_at(summary_path_, platform::links::followed, facts) ? 0 : facts.size;
  }

  // Rows are left out, and said to be, where the summary would pass room.
  std::string summary_text(std::uint64_t room) const {
    std::string text = "## velmir\n\n" + std::to_string(hits_) + (hits_ == 1 ? " hit" : " hits");
    if (texts_ > 0) text += ", " + std::to_string(texts_) + " problem(s) reported";
    text += "\n\n";
    std::vector<std::string> rows;
    if (!counts_.empty()) {
      rows.push_back("| Rule | Hits |\n| --- | ---: |\n");
      for (const auto& [rule, count] : counts_)
        rows.push_back("| " + markdown_escaped(rule) + " | " + std::to_string(count) + " |\n");
      rows.push_back("\n");
    }
    if (!first_hits_.empty()) {
      rows.push_back(hits_ > first_hits_.size() ? "The first " + std::to_string(first_hits_.size()) + ":\n\n" : "");
      rows.push_back("| File | Line | Message |\n| --- | ---: | --- |\n");
      for (const summary_hit& hit : first_hits_)
        rows.push_back("| " + markdown_escaped(hit.path) + " | " + std::to_string(hit.line) + " | " +
                       markdown_escaped(hit.text) + " |\n");
    }
    constexpr std::string_view cut = "\n(the rest did not fit in the summary)\n";
    if (text.size() > room) return "";
    for (const std::string& row : rows) {
      if (text.size() + row.size() + cut.size() > room) {
        if (text.size() + cut.size() <= room) text += cut;
        return text;
      }
      text += row;
    }
    return text;
  }

  std::FILE* out_;
  std::string summary_path_;
  std::map<std::string, std::size_t> counts_;  // hits per rule
  std::size_t hits_ = 0;
  std::size_t texts_ = 0;
  std::vector<summary_hit> first_hits_;
};

}  // namespace

std::unique_ptr<message_printer> make_github_printer(std::FILE* out, std::string summary) {
  return std::make_unique<github_printer>(out, std::move(summary));
}

}  // namespace velmir::host
