// JSON Lines: one object per posted message.
#include <nlohmann/json.hpp>

#include "host/print/message_printer.h"

namespace velmir::host {
namespace {

class json_printer final : public message_printer {
 public:
  explicit json_printer(std::FILE* out) : out_(out) {}

  void write(const posted_message& message) override {
    nlohmann::ordered_json line;
    if (message.type == posted_message::kind::hit) {
      line = {{"type", "hit"},
              {"file", message.file},
              {"line", message.line},
              {"column", message.column},
              {"text", message.whole()}};
    } else {
      line = {{"type", "text"}, {"file", message.file}, {"text", message.text}};
    }
    // Bytes that are not UTF-8 become U+FFFD rather than losing the line.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", text.c_str());
  }

  host_status finish(bool) override { return std::nullopt; }

 private:
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<message_printer> make_json_printer(std::FILE* out) {
  return std::make_unique<json_printer>(out);
}

}  // namespace velmir::host
