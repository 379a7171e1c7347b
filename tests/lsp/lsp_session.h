// A velmir-lsp started as a child with pipes for its standard input and
// output, spoken to one framed message at a time. Every wait has a
// deadline, so that a server that hangs fails its test.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/lsp_pipes.h"
#include "support/scratch_dir.h"

namespace velmir::test {

using json = nlohmann::json;

class lsp_session {
 public:
  explicit lsp_session(const std::string& program) : lsp_session(std::vector<std::string>{program}) {}
  // The server as `argv` starts it: through a wrapper such as setpriv.
  explicit lsp_session(const std::vector<std::string>& command) : pipes_(command, captures_ / "stderr") {}

  void send_raw(const std::string& bytes) { ASSERT_TRUE(pipes_.write_all(bytes)); }
  void send(const json& message) { ASSERT_TRUE(pipes_.send_body(message.dump())); }
  void request(int id, const std::string& method, const json& params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  void notify(const std::string& method, const json& params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void close_input() { pipes_.close_input(); }

  // The next message, or null at the deadline or the end of the output.
  json receive(std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    const std::optional<std::string> body = pipes_.receive_body(patience);
    return body ? json::parse(*body) : json(nullptr);
  }
  // The next message that `wanted` picks; the others are passed over.
  json receive_where(const std::function<bool(const json&)>& wanted,
                     std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      json message = receive(std::max(left, std::chrono::milliseconds(0)));
      if (message.is_null() || wanted(message)) return message;
    }
  }
  json reply_to(int id) {
    return receive_where([id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
  }
  json notification(const std::string& method) {
    return receive_where([&](const json& m) { return m.value("method", "") == method; });
  }

  // The exit status, once the server ends (-1 for a signal or the deadline).
  int wait_for_exit(std::chrono::seconds patience = std::chrono::seconds(5)) {
    const std::optional<int> status = pipes_.wait_for_exit(patience);
    if (!status) ADD_FAILURE() << "the server did not end";
    return status.value_or(-1);
  }
  std::string error_output() const { return read_file(captures_ / "stderr"); }

 private:
  scratch_dir captures_;  // made before the pipes, which write into it
  lsp_pipes pipes_;
};

}  // namespace velmir::test
