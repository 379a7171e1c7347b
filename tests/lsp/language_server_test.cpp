// The server driven in this process, as its main loop drives it, on every
// system it is built for: a document's hits arrive as its diagnostics, with
// the rule file named by the client or found beside the document through
// the system's own file: URIs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp/json_rpc.h"
#include "lsp/language_server.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::lsp;

// file:///tmp/x, or on Windows file:///C:/x.
std::string file_uri_of(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path.front() == '/' ? "file://" + path : "file:///" + path;
}

// The bodies of what the server wrote, from either of its threads.
class written_messages {
 public:
  int write(std::string_view framed) {
    const std::lock_guard<std::mutex> locked(lock_);
    bodies_.emplace_back(framed.substr(framed.find("\r\n\r\n") + 4));
    return 0;
  }
  // The first message with `method`, waiting for it up to ten seconds.
  json first_with(const std::string& method) {
    for (int waited = 0; waited < 1000; ++waited) {
      {
        const std::lock_guard<std::mutex> locked(lock_);
        for (const std::string& body : bodies_) {
          json message = json::parse(body);
          if (message.value("method", "") == method) return message;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> bodies_;
};

// The parameter: whether the client names the rule file, else it is the
// VELMIR.INI beside the document.
class LanguageServer : public testing::TestWithParam<bool> {};

TEST_P(LanguageServer, PublishesTheHitsOfAnOpenDocument) {
  scratch_dir dir;
  const std::string rules =
      dir.write(GetParam() ? "rules.ini" : "src/VELMIR.INI",
                rule_file_with_apis("strcpy(=1;copies without bounds;use snprintf\n"));
  const std::string uri = file_uri_of(dir / "src/a.c");
  json options = {{"debounceMs", 0}};
  if (GetParam()) options["rules"] = rules;

  written_messages written;
  language_server server([&](std::string_view framed) { return written.write(framed); });
  server.handle(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                     {"params", {{"capabilities", json::object()}, {"initializationOptions", options}}}}
                    .dump());
  server.handle(json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}.dump());
  server.handle(json{{"jsonrpc", "2.0"},
                     {"method", "textDocument/didOpen"},
                     {"params",
                      {{"textDocument",
                        {{"uri", uri}, {"languageId", "c"}, {"version", 1}, {"text", "int x;\n  strcpy(a, b);\n"}}}}}}
                    .dump());

  const json published = written.first_with("textDocument/publishDiagnostics");
  ASSERT_FALSE(published.is_null()) << "no diagnostics";
  EXPECT_EQ(published["params"]["uri"], uri);
  const json& diagnostics = published["params"]["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["range"], json::parse(R"({"start":{"line":1,"character":2},"end":{"line":1,"character":9}})"));
  EXPECT_EQ(diagnostics[0]["code"], "strcpy(");
  EXPECT_EQ(diagnostics[0]["source"], "velmir");

  server.handle(json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}.dump());
  server.handle(json{{"jsonrpc", "2.0"}, {"method", "exit"}}.dump());
  EXPECT_TRUE(server.exited());
  EXPECT_EQ(server.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, LanguageServer, testing::Bool(),
                         [](const auto& info) { return info.param ? "NamedByTheClient" : "BesideTheDocument"; });

}  // namespace
}  // namespace velmir::test
