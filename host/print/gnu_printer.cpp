// FILE:LINE:COLUMN: warning: TEXT, the form that compilers write and that
// editors and CI annotators read.
#include "host/print/message_printer.h"

#include "host/error/terminal_text.h"

namespace velmir::host {
namespace {

// Terminal escape sequences; reset ends each colored stretch, so the message text keeps its normal
// look.
constexpr const char* bold = "\033[1m";
constexpr const char* bold_magenta = "\033[1;35m";
constexpr const char* reset = "\033[0m";

// The precision of %.*s must be an int; it is needed because a string_view need not end in a zero
// byte.
int length_of(std::string_view text) { return static_cast<int>(text.size()); }

// Keeps nothing between messages: a hit goes to out and any other message to err, each as it
// comes.
class gnu_printer final : public message_printer {
 public:
  explicit gnu_printer(gnu_streams streams) : streams_(streams) {}

  void write(const posted_message& message) override {
    if (message.type == posted_message::kind::hit)
      write_hit(message);
    else
      write_text(message);
  }

  // No line was held back and no element is left open, so there is nothing to write at the end.
  host_status finish(bool) override { return std::nullopt; }

 private:
  void write_hit(const posted_message& hit) {
    const long long line = hit.line, column = hit.column;
    // Made with the flag of the stream written to, since out and err may differ in being a
    // terminal. The strings are named so that the views below stay valid through the fprintf.
    const std::string file_shown = shown(hit.file, streams_.terminal_out);
    const std::string text_shown = shown(hit.text, streams_.terminal_out);
    const std::string_view file = file_shown, text = text_shown;
    // Both forms carry the same text, such as "a.c:3:7: warning: TEXT"; color only wraps the
    // position and the word "warning:".
    if (streams_.color_out)
      std::fprintf(streams_.out, "%s%.*s:%lld:%lld:%s %swarning:%s %.*s\n", bold, length_of(file), file.data(),
                   line, column, reset, bold_magenta, reset, length_of(text), text.data());
    else
      std::fprintf(streams_.out, "%.*s:%lld:%lld: warning: %.*s\n", length_of(file), file.data(), line, column,
                   length_of(text), text.data());
  }

  void write_text(const posted_message& message) {
    // Without an err stream the message is dropped rather than sent to out, which holds hits
    // alone.
    if (streams_.err == nullptr) return;
    // The hits before it must show first where both streams share a terminal.
    std::fflush(streams_.out);
    const std::string file_shown = shown(message.file, streams_.terminal_err);
    const std::string text_shown = shown(message.text, streams_.terminal_err);
    const std::string_view file = file_shown, text = text_shown;
    if (streams_.color_err)
      std::fprintf(streams_.err, "%svelmir-host: %.*s:%s %.*s\n", bold, length_of(file), file.data(), reset,
                   length_of(text), text.data());
    else
      std::fprintf(streams_.err, "velmir-host: %.*s: %.*s\n", length_of(file), file.data(), length_of(text),
                   text.data());
  }

  gnu_streams streams_;
};

}  // namespace

std::unique_ptr<message_printer> make_gnu_printer(gnu_streams streams) {
  return std::make_unique<gnu_printer>(streams);
}

}  // namespace velmir::host
