// One self-contained HTML page: each hit with its lines, a filter, the
// totals per section and per rule, and a folder tree with counts. The hits
// are written as they come; the totals, known only at the end, follow them
// and the style shows them first.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/error/terminal_text.h"
#include "host/platform/file_access.h"
#include "host/print/context_lines.h"
#include "host/print/folder_counts.h"
#include "host/print/html_page.h"
#include "host/print/html_text.h"
#include "host/print/message_printer.h"
#include "host/print/sarif_rules.h"

namespace velmir::host {
namespace {

// Of a longer line only this many bytes are shown, around the hit.
constexpr std::size_t shown_bytes = 240;
constexpr std::size_t shown_before_hit = 80;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// The bytes of a line that are shown, from and to.
struct shown_span {
  std::size_t from = 0;
  std::size_t to = 0;
};

// Where the shown bytes of the hit's lines start: at the start, unless the
// hit's line is too long to show whole and the hit at byte offset column
// lies further in. The lines around it start there too, so that they line up.
std::size_t shown_from(std::size_t line_size, std::size_t column) {
  if (line_size <= shown_bytes) return 0;
  const std::size_t from = column > shown_before_hit ? column - shown_before_hit : 0;
  return std::min(from, line_size - shown_bytes);
}

// The shown bytes of a line, widened to start and end between characters.
shown_span span_in(std::string_view text, std::size_t from) {
  shown_span span{std::min(from, text.size()), std::min(from + shown_bytes, text.size())};
  for (int step = 0; step < 3 && span.from > 0 && is_continuation(text[span.from]); ++step) --span.from;
  for (int step = 0; step < 3 && span.to < text.size() && is_continuation(text[span.to]); ++step) ++span.to;
  return span;
}

void append_number(std::string& page, std::size_t value) { page += std::to_string(value); }

// One line of code; mark: the bytes of the rule's name in it, if any.
void append_code_line(std::string& page, const numbered_line& line, std::size_t from, bool is_hit,
                      shown_span mark) {
  const shown_span span = span_in(line.text, from);
  const std::string_view text = line.text;
  page += is_hit ? "<span class=\"ln hl\">" : "<span class=\"ln\">";
  page += std::to_string(line.number);
  page += "</span>";
  if (span.from > 0) page += "<span class=\"cut\">\xE2\x80\xA6</span>";
  const std::size_t mark_from = std::clamp(mark.from, span.from, span.to);
  const std::size_t mark_to = std::clamp(mark.to, mark_from, span.to);
  append_html_text(page, text.substr(span.from, mark_from - span.from));
  if (mark_to > mark_from) {
    page += "<mark>";
    append_html_text(page, text.substr(mark_from, mark_to - mark_from));
    page += "</mark>";
  }
  append_html_text(page, text.substr(mark_to, span.to - mark_to));
  if (span.to < text.size()) page += "<span class=\"cut\">\xE2\x80\xA6</span>";
  page += '\n';
}

struct rule_total {
  std::string name;
  std::string section;
  std::size_t hits = 0;
};

struct bar_row {
  std::string_view label;
  std::size_t count;
};

void append_bars(std::string& page, std::vector<bar_row> rows, bool picks) {
  std::stable_sort(rows.begin(), rows.end(), [](const bar_row& a, const bar_row& b) { return a.count > b.count; });
  if (rows.empty()) {
    page += "<p class=\"note\">none</p>\n";
    return;
  }
  page += "<table class=\"bars\">\n";
  const std::size_t most = rows.front().count;
  for (const bar_row& row : rows) {
    page += picks ? "<tr><td class=\"pick\">" : "<tr><td>";
    append_html_text(page, row.label);
    page += "</td><td class=\"n\">";
    append_number(page, row.count);
    // At least a sliver for every row.
    page += "</td><td class=\"barcell\"><div class=\"bar\" style=\"width:";
    append_number(page, std::max<std::size_t>(1, row.count * 100 / most));
    page += "%\"></div></td></tr>\n";
  }
  page += "</table>\n";
}

void append_count(std::string& page, std::size_t count) {
  page += " <span class=\"n\">";
  append_number(page, count);
  page += "</span>";
}

// A file picks the filter: its path, which the page's script reads from the
// folders above it.
void append_file(std::string& page, std::string_view name, std::size_t hits) {
  page += "<li><span class=\"name file pick\">";
  append_html_text(page, name);
  page += "</span>";
  append_count(page, hits);
  page += "</li>\n";
}

// A folder with one folder in it and no files shows as one line: "a/b".
void append_folder(std::string& page, std::string label, const folder_count* folder) {
  while (folder->files.empty() && folder->folders.size() == 1) {
    label += '/';
    label += folder->folders.begin()->first;
    folder = &folder->folders.begin()->second;
  }
  page += "<li><details open><summary><span class=\"name\">";
  append_html_text(page, label);
  page += "</span>";
  append_count(page, folder->hits);
  page += "</summary><ul>\n";
  for (const auto& [name, below] : folder->folders) append_folder(page, name, &below);
  for (const auto& [name, hits] : folder->files) append_file(page, name, hits);
  page += "</ul></details></li>\n";
}

class html_printer final : public message_printer {
 public:
  html_printer(std::FILE* out, html_settings settings) : out_(out), settings_(std::move(settings)) {
    std::fwrite(html_page_head.data(), 1, html_page_head.size(), out_);
    std::fputs("<main id=\"hits\">\n<h2>Hits</h2>\n", out_);
  }

  void write(const posted_message& message) override {
    page_.clear();
    if (message.type == posted_message::kind::hit)
      append_hit(message);
    else
      append_message(message);
    std::fwrite(page_.data(), 1, page_.size(), out_);
  }

  // Shown among the hits, as it comes: the page's reader may not see the
  // run's standard error.
  void note_host_error(const host_error& error) override {
    ++messages_;
    page_.clear();
    page_ += "<div class=\"msg\">velmir-host: ";
    append_html_text(page_, error.message());
    page_ += "</div>\n";
    std::fwrite(page_.data(), 1, page_.size(), out_);
  }

  host_status finish(bool host_failed) override {
    count_file_done();
    page_.clear();
    if (hits_ == 0) page_ += "<p class=\"note\">No hits.</p>\n";
    page_ += "</main>\n<section id=\"summary\">\n<header><h1>velmir report</h1>\n<p>";
    append_number(page_, hits_);
    page_ += hits_ == 1 ? " hit in " : " hits in ";
    append_number(page_, files_);
    page_ += files_ == 1 ? " file" : " files";
    if (messages_ > 0) {
      page_ += ", ";
      append_number(page_, messages_);
      page_ += messages_ == 1 ? " message" : " messages";
    }
    page_ += "; velmir ";
    append_html_text(page_, settings_.tool_version);
    page_ += "</p>\n";
    if (host_failed)
      page_ += "<p class=\"failed\">The run reported errors: this page may lack hits.</p>\n";
    page_ += "</header>\n";
    append_totals();
    page_ += "</section>\n";
    page_ += html_page_script;
    page_ += "</body>\n</html>\n";
    std::fwrite(page_.data(), 1, page_.size(), out_);
    return std::nullopt;
  }

 private:
  void append_hit(const posted_message& hit) {
    const rule_text rule = split_rule_text(hit.text);
    count_hit(hit, rule.id);
    page_ += "<div class=\"hit\"><p class=\"where\"><span class=\"path\">";
    append_html_text(page_, hit.file);
    page_ += "</span>:";
    page_ += std::to_string(hit.line);
    page_ += ':';
    page_ += std::to_string(hit.column);
    page_ += " <span class=\"rule\">";
    append_html_text(page_, rule.id);
    page_ += "</span>";
    if (const std::string_view section = section_of(hit.text); !section.empty()) {
      page_ += " <span class=\"sect\">";
      append_html_text(page_, section);
      page_ += "</span>";
    }
    page_ += "</p>\n<p class=\"desc\">";
    append_html_text(page_, rule.description);
    page_ += "</p>\n";
    if (rule.fix) {
      page_ += "<p class=\"fix\">";
      append_html_text(page_, *rule.fix);
      page_ += "</p>\n";
    }
    append_code(hit, rule.id.size());
    page_ += "</div>\n";
  }

  void append_code(const posted_message& hit, std::size_t name_size) {
    if (unreadable_ == hit.file) return;
    const result<const hit_context*> lines = context_.around(hit.file, hit.line);
    if (!lines.ok()) {
      cannot_show(hit.file, lines.error().message());
      return;
    }
    if (lines.value() == nullptr) {
      // A pipe or a device: its text is gone.
      page_ += "<p class=\"note\">The file cannot be read again to show its lines.</p>\n";
      return;
    }
    const hit_context& around = *lines.value();
    const std::size_t column = hit.column >= 1 ? static_cast<std::size_t>(hit.column - 1) : 0;
    const std::size_t from = shown_from(around.line->text.size(), column);
    const shown_span mark = hit.column >= 1 ? shown_span{column, column + name_size} : shown_span{};
    page_ += "<pre>";
    if (around.before != nullptr) append_code_line(page_, *around.before, from, false, {});
    append_code_line(page_, *around.line, from, true, mark);
    if (around.after != nullptr) append_code_line(page_, *around.after, from, false, {});
    page_ += "</pre>\n";
  }

  // Said once per file on standard error; its hits are shown without lines.
  void cannot_show(std::string_view file, const std::string& why) {
    unreadable_ = file;
    page_ += "<p class=\"note\">";
    append_html_text(page_, why);
    page_ += "</p>\n";
    if (settings_.err != nullptr)
      std::fprintf(settings_.err, "velmir-host: warning: %s; the page shows no lines of its hits\n",
                   shown(why, platform::is_terminal(settings_.err)).c_str());
  }

  void append_message(const posted_message& text) {
    ++messages_;
    page_ += "<div class=\"msg\"><span class=\"path\">";
    append_html_text(page_, text.file);
    page_ += "</span>: ";
    append_html_text(page_, text.text);
    page_ += "</div>\n";
  }

  std::string_view section_of(std::string_view text) const {
    return settings_.sections != nullptr ? settings_.sections->section_of(text) : std::string_view();
  }

  void count_hit(const posted_message& hit, std::string_view rule) {
    ++hits_;
    if (hit.file != counted_file_) {
      count_file_done();
      counted_file_ = hit.file;
    }
    ++file_hits_;
    const auto [place, added] = rule_index_.try_emplace(std::string(rule), rules_.size());
    if (added) rules_.push_back({std::string(rule), std::string(section_of(hit.text)), 0});
    ++rules_[place->second].hits;
  }

  // Hits come file by file: a file's count joins the tree when it is done.
  void count_file_done() {
    if (file_hits_ == 0) return;
    folders_.add(counted_file_, file_hits_);
    ++files_;
    file_hits_ = 0;
  }

  void append_totals() {
    std::vector<bar_row> sections, rules;
    std::map<std::string_view, std::size_t> per_section;
    for (const rule_total& rule : rules_) {
      per_section[rule.section.empty() ? std::string_view("(unknown)") : std::string_view(rule.section)] += rule.hits;
      rules.push_back({rule.name, rule.hits});
    }
    for (const auto& [section, hits] : per_section) sections.push_back({section, hits});
    page_ += "<div><h2>Per section</h2>\n";
    append_bars(page_, std::move(sections), false);
    page_ += "<h2>Per rule</h2>\n";
    append_bars(page_, std::move(rules), true);
    page_ += "</div>\n<div><h2>Per folder</h2>\n";
    if (hits_ == 0) {
      page_ += "<p class=\"note\">none</p>\n";
    } else {
      page_ += "<ul class=\"tree\">\n";
      const folder_count& top = folders_.top();
      for (const auto& [name, folder] : top.folders) append_folder(page_, name, &folder);
      for (const auto& [name, hits] : top.files) append_file(page_, name, hits);
      page_ += "</ul>\n";
    }
    page_ += "</div>\n";
  }

  std::FILE* out_;
  html_settings settings_;
  std::string page_;  // what one call writes
  context_lines context_;
  std::string unreadable_;  // the file whose lines could not be read, said once
  std::size_t hits_ = 0, files_ = 0, messages_ = 0;
  std::vector<rule_total> rules_;  // in the order of their first hit
  std::unordered_map<std::string, std::size_t> rule_index_;
  std::string counted_file_;
  std::size_t file_hits_ = 0;
  folder_counts folders_;
};

}  // namespace

std::unique_ptr<message_printer> make_html_printer(std::FILE* out, html_settings settings) {
  return std::make_unique<html_printer>(out, std::move(settings));
}

}  // namespace velmir::host
