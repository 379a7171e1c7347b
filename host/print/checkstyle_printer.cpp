// Checkstyle's XML report, which review bots and build servers read: one
// <file> element per file with hits, one <error> per hit. A file's hits
// come one after another, so each element is written as it comes.
#include "host/print/message_printer.h"
#include "host/print/xml_text.h"

namespace velmir::host {
namespace {

class checkstyle_printer final : public message_printer {
 public:
  checkstyle_printer(std::FILE* out, const rule_sections& sections) : out_(out), sections_(sections) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n", out_);
  }

  void write(const posted_message& message) override {
    if (!open_ || message.file != file_) {
      close_file();
      file_ = message.file;
      std::fprintf(out_, "<file name=\"%s\">\n", xml_escaped(file_).c_str());
      open_ = true;
    }
    const std::string text = xml_escaped(message.whole());
    if (message.type == posted_message::kind::text) {
      std::fprintf(out_, "<error line=\"0\" severity=\"error\" message=\"%s\" source=\"velmir\"/>\n", text.c_str());
      return;
    }
    const std::string source = sections_.qualified_name(message.whole());
    std::fprintf(out_, "<error line=\"%lld\" column=\"%lld\" severity=\"warning\" message=\"%s\" source=\"%s\"/>\n",
                 static_cast<long long>(message.line), static_cast<long long>(message.column), text.c_str(),
                 xml_escaped(source).c_str());
  }

  host_status finish(bool) override {
    close_file();
    std::fputs("</checkstyle>\n", out_);
    return std::nullopt;
  }

 private:
  void close_file() {
    if (open_) std::fputs("</file>\n", out_);
    open_ = false;
  }

  std::FILE* out_;
  const rule_sections& sections_;
  std::string file_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<message_printer> make_checkstyle_printer(std::FILE* out, const rule_sections& sections) {
  return std::make_unique<checkstyle_printer>(out, sections);
}

}  // namespace velmir::host
