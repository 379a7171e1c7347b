// A velmir-lsp started as a child with pipes for its standard input and
// output, spoken to one framed message at a time. Every wait has a
// deadline, so that a server that hangs fails its test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace velmir::test {

using json = nlohmann::json;

class lsp_session {
 public:
  explicit lsp_session(const std::string& program) : lsp_session(std::vector<std::string>{program}) {}
  // The server as `argv` starts it: through a wrapper such as setpriv.
  explicit lsp_session(const std::vector<std::string>& command) {
    int to_server[2], from_server[2];
    if (::pipe2(to_server, O_CLOEXEC) != 0 || ::pipe2(from_server, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (captures_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    input_ = to_server[1];
    output_ = from_server[0];
    if (error != 0) throw std::runtime_error("cannot start " + command.front() + ": " + std::strerror(error));
  }
  ~lsp_session() {
    close_input();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  lsp_session(const lsp_session&) = delete;
  lsp_session& operator=(const lsp_session&) = delete;

  void send_raw(const std::string& bytes) {
    // A server that stopped reading shows as a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void send(const json& message) {
    const std::string body = message.dump();
    send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void request(int id, const std::string& method, const json& params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  void notify(const std::string& method, const json& params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // The next message, or null at the deadline or the end of the output.
  json receive(std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (std::optional<json> message = take_message()) return *message;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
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
    const auto give_up = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the server did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string error_output() const { return read_file(captures_ / "stderr"); }

 private:
  std::optional<json> take_message() {
    const std::size_t header_end = buffer_.find("\r\n\r\n");
    if (header_end == std::string::npos) return std::nullopt;
    const std::string header = buffer_.substr(0, header_end);
    const std::size_t length_at = header.find("Content-Length: ");
    if (length_at == std::string::npos) throw std::runtime_error("a reply without Content-Length: " + header);
    const std::size_t length = std::stoul(header.substr(length_at + 16));
    if (buffer_.size() < header_end + 4 + length) return std::nullopt;
    json message = json::parse(buffer_.substr(header_end + 4, length));
    buffer_.erase(0, header_end + 4 + length);
    return message;
  }

  scratch_dir captures_;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

}  // namespace velmir::test
