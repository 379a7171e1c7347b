// JUnit's XML report, which CI services show as test results: one test
// suite per file with hits, one failing test case per hit named by its
// rule and place, and one passing test case when there is nothing to show.
// A suite's counts stand before its cases, so its cases are held until the
// next file begins; a file with more hits than a suite holds gets more
// suites of its name, so that memory stays small whatever the hits.
#include <set>

#include "host/print/message_printer.h"
#include "host/print/sarif_rules.h"
#include "host/print/xml_text.h"

namespace velmir::host {
namespace {

constexpr std::size_t cases_per_suite = 1000;

class junit_printer final : public message_printer {
 public:
  junit_printer(std::FILE* out, const rule_sections& sections) : out_(out), sections_(sections) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n", out_);
  }

  void write(const posted_message& message) override {
    if (!open_ || message.file != file_ || failures_ + errors_ == cases_per_suite) {
      const bool same_file = open_ && message.file == file_;
      close_suite();
      if (!same_file) names_.clear();
      file_ = message.file;
      open_ = true;
    }
    // Two cases can share a name only on one line, and a file's hits come
    // in line order: the names of the lines before are not needed.
    if (message.line != line_) names_.clear();
    line_ = message.line;
    const std::string path = xml_escaped(file_);
    const std::string text = xml_escaped(message.whole());
    if (message.type == posted_message::kind::text) {
      cases_ += "<testcase classname=\"" + path + "\" name=\"" + unique_name("velmir") + "\" file=\"" +
                path + "\"><error message=\"" + text + "\" type=\"velmir\">" + text + "</error></testcase>\n";
      ++errors_;
      return;
    }
    const std::string_view rule = split_rule_text(message.whole()).id;
    const std::string place = std::to_string(message.line) + ":" + std::to_string(message.column);
    const std::string type = sections_.qualified_name(message.whole());
    cases_ += "<testcase classname=\"" + path + "\" name=\"" +
              unique_name(xml_escaped(std::string(rule) + " @" + place)) + "\" file=\"" + path + "\" line=\"" +
              std::to_string(message.line) + "\"><failure message=\"" + text + "\" type=\"" + xml_escaped(type) +
              "\">" + path + ":" + place + ": " + text + "</failure></testcase>\n";
    ++failures_;
  }

  host_status finish(bool) override {
    close_suite();
    if (!any_suite_)
      std::fputs("<testsuite name=\"velmir\" tests=\"1\" failures=\"0\" errors=\"0\">\n"
                 "<testcase classname=\"velmir\" name=\"no hits\"/>\n</testsuite>\n",
                 out_);
    std::fputs("</testsuites>\n", out_);
    return std::nullopt;
  }

 private:
  // Readers take two cases of one class and name for one: a repeat gets
  // its ordinal, as two rules of one name may hit the same place. The
  // names are compared escaped, as the readers see them.
  std::string unique_name(const std::string& name) {
    std::string unique = name;
    for (int ordinal = 2; !names_.insert(unique).second; ++ordinal) unique = name + " (" + std::to_string(ordinal) + ")";
    return unique;
  }

  void close_suite() {
    if (!open_) return;
    std::fprintf(out_, "<testsuite name=\"%s\" tests=\"%zu\" failures=\"%zu\" errors=\"%zu\">\n%s</testsuite>\n",
                 xml_escaped(file_).c_str(), failures_ + errors_, failures_, errors_, cases_.c_str());
    any_suite_ = true;
    open_ = false;
    cases_.clear();
    failures_ = errors_ = 0;
  }

  std::FILE* out_;
  const rule_sections& sections_;
  std::string file_;
  bool open_ = false;
  bool any_suite_ = false;
  std::string cases_;  // of file_'s suite
  std::set<std::string> names_;  // of the cases on line_
  std::int64_t line_ = 0;
  std::size_t failures_ = 0, errors_ = 0;
};

}  // namespace

std::unique_ptr<message_printer> make_junit_printer(std::FILE* out, const rule_sections& sections) {
  return std::make_unique<junit_printer>(out, sections);
}

}  // namespace velmir::host
