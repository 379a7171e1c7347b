// A language server started as a child with pipes for its standard input
// and output, and the protocol's framing both ways (Content-Length header,
// blank line, body). Shared by the server's tests and its benchmark.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace velmir::test {

class lsp_pipes {
 public:
  // The server as `command` starts it; its standard error goes to
  // `stderr_path`, or stays this process's when empty.
  lsp_pipes(const std::vector<std::string>& command, const std::string& stderr_path) {
    int to_server[2], from_server[2];
    if (::pipe2(to_server, O_CLOEXEC) != 0) throw std::runtime_error("cannot make pipes");
    if (::pipe2(from_server, O_CLOEXEC) != 0) {
      ::close(to_server[0]);
      ::close(to_server[1]);
      throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    if (!stderr_path.empty())
      posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    input_ = to_server[1];
    output_ = from_server[0];
    if (error != 0) {
      pid_ = -1;
      close_input();
      ::close(output_);
      throw std::runtime_error("cannot start " + command.front() + ": " + std::strerror(error));
    }
  }
  ~lsp_pipes() {
    close_input();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  lsp_pipes(const lsp_pipes&) = delete;
  lsp_pipes& operator=(const lsp_pipes&) = delete;

  // False when the server stopped reading (a failed write, not SIGPIPE).
  bool write_all(const std::string& bytes) {
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = ::write(input_, bytes.data() + at, bytes.size() - at);
      if (put <= 0) return false;
      at += static_cast<std::size_t>(put);
    }
    return true;
  }
  bool send_body(const std::string& body) {
    return write_all("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // The next message's body, or nothing at the deadline or the end of the
  // output.
  std::optional<std::string> receive_body(std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (std::optional<std::string> body = take_body()) return body;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[1 << 16];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // The exit status once the server ends by itself within `patience`
  // (-1 for a signal); nothing at the deadline.
  std::optional<int> wait_for_exit(std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      ::usleep(2000);
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::optional<std::string> take_body() {
    const std::size_t header_end = buffer_.find("\r\n\r\n");
    if (header_end == std::string::npos) return std::nullopt;
    const std::string header = buffer_.substr(0, header_end);
    const std::size_t length_at = header.find("Content-Length: ");
    if (length_at == std::string::npos) throw std::runtime_error("a message without Content-Length: " + header);
    const std::size_t length = std::stoul(header.substr(length_at + 16));
    if (buffer_.size() < header_end + 4 + length) return std::nullopt;
    std::string body = buffer_.substr(header_end + 4, length);
    buffer_.erase(0, header_end + 4 + length);
    return body;
  }

  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

}  // namespace velmir::test
