// How soon velmir-lsp's diagnostics follow a change: a client that speaks
// the protocol to the server through pipes, opens one document, then makes
// small incremental edits one after the other, each timed from the write of
// didChange to the arrival of that version's publishDiagnostics (its last
// byte read; the client's own parse of it is not counted). The quiet
// period is set to 0, so the figure is the server's own work.
// Usage: lsp_latency SERVER RULES SOURCE [LINES [EDITS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lsp_pipes.h"

namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

class server_pipes {
 public:
  explicit server_pipes(const char* program) : pipes_({program}, "") {}

  void send(const json& message) {
    if (!pipes_.send_body(message.dump())) throw std::runtime_error("cannot write to the server");
  }
  json receive() { return json::parse(receive_body()); }

  // The body of the diagnostics of `version`, passing over everything
  // else. Told by its first bytes, as the server writes them, so that
  // the time of a JSON parse is not in the figure.
  std::string diagnostics_of(std::int64_t version) {
    const std::string wanted = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)";
    const std::string version_field = R"(,"version":)" + std::to_string(version) + ",";
    for (;;) {
      std::string body = receive_body();
      if (body.find(R"("window/showMessage")") != std::string::npos) throw std::runtime_error(body);
      if (body.compare(0, wanted.size(), wanted) == 0 && body.find(version_field) != std::string::npos) return body;
    }
  }

  // After exit: the server's own end, which must be a clean one.
  void wait_for_end() {
    pipes_.close_input();
    if (pipes_.wait_for_exit(std::chrono::seconds(30)) != 0) throw std::runtime_error("the server did not end cleanly");
  }

 private:
  std::string receive_body() {
    std::optional<std::string> body = pipes_.receive_body(std::chrono::seconds(30));
    if (!body) throw std::runtime_error("the server did not answer in 30 s");
    return *body;
  }

  velmir::test::lsp_pipes pipes_;
};

std::string first_lines(const char* path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::string text, line;
  for (std::size_t taken = 0; taken < count && std::getline(in, line); ++taken) text += line + "\n";
  return text;
}

json position(std::int64_t line, std::int64_t character) { return {{"line", line}, {"character", character}}; }

double milliseconds(clock_type::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 4) {
    std::fprintf(stderr, "Usage: lsp_latency SERVER RULES SOURCE [LINES [EDITS]]\n");
    return 2;
  }
  const std::size_t lines = argc > 4 ? std::stoul(argv[4]) : 10000;
  const int edits = argc > 5 ? std::stoi(argv[5]) : 200;
  const std::string text = first_lines(argv[3], lines);
  const std::string uri = "file:///velmir-lsp-latency/document.c";

  server_pipes server(argv[1]);
  server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
               {"params", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()},
                           {"initializationOptions", {{"rules", argv[2]}, {"debounceMs", 0}}}}}});
  server.receive();
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});

  const auto opened = clock_type::now();
  server.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"languageId", "c"}, {"version", 1}, {"text", text}}}}}});
  const std::size_t hits = json::parse(server.diagnostics_of(1))["params"]["diagnostics"].size();
  const double first = milliseconds(clock_type::now() - opened);

  // A letter typed in the middle of the document, then taken away again.
  std::vector<double> taken;
  const std::int64_t line = static_cast<std::int64_t>(lines / 2);
  for (int edit = 0; edit < edits; ++edit) {
    const std::int64_t version = edit + 2;
    const bool insert = edit % 2 == 0;
    const json change = {{"range", {{"start", position(line, 0)}, {"end", position(line, insert ? 0 : 1)}}},
                         {"text", insert ? "x" : ""}};
    const auto sent = clock_type::now();
    server.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                 {"params", {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {change}}}}});
    server.diagnostics_of(version);
    taken.push_back(milliseconds(clock_type::now() - sent));
  }
  server.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  server.send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  server.wait_for_end();

  std::sort(taken.begin(), taken.end());
  const auto at = [&](double share) { return taken[static_cast<std::size_t>(share * (taken.size() - 1))]; };
  std::printf("document: %zu lines, %zu bytes, %zu diagnostics\n", lines, text.size(), hits);
  std::printf("first diagnostics after didOpen (rules loaded, engines built): %.1f ms\n", first);
  std::printf("didChange to diagnostics over %d edits: median %.2f ms, 90%% %.2f ms, max %.2f ms\n", edits, at(0.5),
              at(0.9), taken.back());
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "lsp_latency: %s\n", error.what());
  return 1;
}
