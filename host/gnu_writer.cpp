// FILE:LINE:COLUMN: warning: TEXT, the form that compilers write and that
// editors and CI annotators read.
#include "host/report_writer.h"

namespace velmir::host {
namespace {

// Terminal codes: 1 sets bold, 35 magenta, and 0 returns to the plain style.
constexpr const char* bold = "\033[1m";
constexpr const char* bold_magenta = "\033[1;35m";
constexpr const char* reset = "\033[0m";

// Writes a run's messages in their stored order, hits to one stream and the rest to another;
// nothing is held over between runs, so finish is empty.
class gnu_writer final : public report_writer {
 public:
  explicit gnu_writer(report_streams streams) : streams_(streams) {}

  void write_run(const run_messages& run) override {
    for (const posted_message& message : run.messages) {
      if (message.type == posted_message::kind::hit)
        write_hit(message);
      else
        write_text(run.source, message.text);
    }
  }

  void finish(bool) override {}

 private:
  void write_hit(const posted_message& hit) {
    if (streams_.color_out)
      std::fprintf(streams_.out, "%s%s:%d:%d:%s %swarning:%s %s\n", bold, hit.file.c_str(), hit.line,
                   hit.column, reset, bold_magenta, reset, hit.text.c_str());
    else
      std::fprintf(streams_.out, "%s:%d:%d: warning: %s\n", hit.file.c_str(), hit.line, hit.column,
                   hit.text.c_str());
  }

  void write_text(const std::string& source, const std::string& text) {
    // The hits before it must show first where both streams share a terminal.
    std::fflush(streams_.out);
    // This stream has its own colour flag, separate from the one for hits.
    if (streams_.color_err)
      std::fprintf(streams_.err, "%svelmir-host: %s:%s %s\n", bold, source.c_str(), reset, text.c_str());
    else
      std::fprintf(streams_.err, "velmir-host: %s: %s\n", source.c_str(), text.c_str());
  }

  report_streams streams_;
};

}  // namespace

std::unique_ptr<report_writer> make_gnu_writer(report_streams streams) {
  return std::make_unique<gnu_writer>(streams);
}

}  // namespace velmir::host
