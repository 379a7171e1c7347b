// velmir-lsp as an editor runs it: a child process spoken to through pipes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <sstream>

#include "lsp_session.h"
#include "support/nobody.h"
#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

// The rule gives a name, `=1`, a text and a fix, parted by semicolons. The tests below lean on
// this one, and their ranges are seven characters long because the name `strcpy(` is.
const std::string strcpy_rule = "strcpy(=1;copies;use snprintf\n";
// What the rule above becomes as a diagnostic: the name, a comma, the text, then the fix after
// "Fix: ". Change the two together; velmir-host's output is compared with this string as well.
const std::string strcpy_message = "strcpy(,copies. Fix: use snprintf";

// Spaces and other bytes a URI cannot hold, percent-encoded.
std::string file_uri(const std::string& path) {
  std::string uri = "file://";
  // Bytes are taken as unsigned: isalnum is undefined for a negative char, and %02X would print a
  // negative one as eight digits, too many for the buffer.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// A range within one line, counted from 0, with the end exclusive. The unit of the characters is
// whatever the session agreed on at initialize: UTF-16 units unless a test offers UTF-8.
json range(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

json open_params(const std::string& uri, const std::string& text, int version = 1) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "c"}, {"version", version}, {"text", text}}}};
}

// `changes` is an array, applied in order. An entry with a range edits that part; one without
// replaces the whole text. In the calls below, the outermost braces of {{{"text", ...}}} make the
// array, the next the object and the innermost the key and its value.
json change_params(const std::string& uri, int version, json changes) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", std::move(changes)}};
}

// The ranges of a publication, in order.
std::vector<json> ranges_of(const json& published) {
  // A null publication, as the session returns at its deadline, throws here because it is indexed
  // through a const reference. A missing message therefore fails the test instead of passing for
  // an empty list.
  std::vector<json> ranges;
  for (const json& diagnostic : published["params"]["diagnostics"]) ranges.push_back(diagnostic["range"]);
  return ranges;
}

// The handshake that must come before any document is opened: the request, its reply, then the
// `initialized` notification. Id 100 stays clear of the ids the tests choose for their own
// requests.
void initialize(lsp_session& server, const json& options, const std::string& root = {}, json capabilities = json::object()) {
  json params = {{"processId", nullptr}, {"capabilities", capabilities}, {"initializationOptions", options}};
  // Without a root the key is still sent, as null.
  params["rootUri"] = root.empty() ? json() : json(file_uri(root));
  server.request(100, "initialize", params);
  const json reply = server.reply_to(100);
  // A failed ASSERT leaves only this helper, not the test that called it: `initialized` is then
  // not sent, and the caller goes on.
  ASSERT_TRUE(reply.contains("result")) << reply.dump();
  server.notify("initialized");
}

// velmir-lsp, started for each test, and a scratch folder for the
// documents and the rule file.
class ServerSession : public ::testing::Test {
 protected:
  // Initializes the server with a rule file of these lines; a change is
  // scanned at once.
  void start(const std::string& rule_lines = strcpy_rule, const json& capabilities = json::object()) {
    // The path is kept in the member so that a test can rewrite the file later or hand the same
    // rules to velmir-host.
    rules = dir.write("rules.ini", rule_file_with_apis(rule_lines));
    initialize(server, {{"rules", rules}, {"debounceMs", 0}}, {}, capabilities);
  }

  // Declared before the server and so destroyed after it: the folder outlives the session that
  // uses it.
  scratch_dir dir;
  // The process is started with the fixture, before the test's body runs, but it is not yet
  // initialized. A test calls start() or initialize(), or does the handshake by hand.
  lsp_session server{LSP_PROGRAM};
  // Empty until start() or the test itself sets it.
  std::string rules;
};

// One server is taken through the whole protocol, so each step depends on the state the one before
// it left: refused before initialize, answering while it runs, refused again after shutdown, and
// ended by exit.
TEST_F(ServerSession, AScriptedSessionFromInitializeToExit) {
  dir.write("rules.ini", rule_file_with_apis(strcpy_rule));
  const std::string uri = file_uri(dir / "a.c");

  // Any request before initialize gets -32002, server not initialized.
  server.request(1, "textDocument/hover");
  EXPECT_EQ(server.reply_to(1)["error"]["code"], -32002);

  // A relative rule file is the workspace root's.
  server.request(2, "initialize",
                 {{"processId", nullptr},
                  {"rootUri", file_uri(dir.path())},
                  {"capabilities", json::object()},
                  {"initializationOptions", {{"rules", "rules.ini"}, {"debounceMs", 0}}}});
  const json capabilities = server.reply_to(2)["result"]["capabilities"];
  // The client offered no encodings, so UTF-16, the protocol's default, is announced.
  EXPECT_EQ(capabilities["positionEncoding"], "utf-16");
  EXPECT_EQ(capabilities["textDocumentSync"]["openClose"], true);
  // 2 is incremental sync: the server accepts changes that carry a range.
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
  EXPECT_TRUE(capabilities["textDocumentSync"].contains("save"));
  EXPECT_EQ(capabilities["codeActionProvider"]["codeActionKinds"], json::array({"quickfix"}));
  server.notify("initialized");

  server.notify("textDocument/didOpen", open_params(uri, "x = strcpy(a);\n"));
  json published = server.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["uri"], uri);
  EXPECT_EQ(published["params"]["version"], 1);
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  const json diagnostic = published["params"]["diagnostics"][0];
  // "x = " takes characters 0 to 3, so the name runs from 4 up to 11.
  EXPECT_EQ(diagnostic["range"], range(0, 4, 11));
  // 2 is a warning in the protocol.
  EXPECT_EQ(diagnostic["severity"], 2);
  EXPECT_EQ(diagnostic["source"], "velmir");
  EXPECT_EQ(diagnostic["code"], "strcpy(");
  EXPECT_EQ(diagnostic["message"], strcpy_message);

  // Two incremental changes in UTF-16 units, the second on the first's text.
  server.notify("textDocument/didChange",
                change_params(uri, 2,
                              {{{"range", range(0, 0, 0)}, {"text", "\xC3\xA9\xF0\x9F\x98\x80"}},
                               {{"range", range(0, 3, 4)}, {"text", ""}}}));
  // The first change puts an accented letter (1 unit) and an emoji (2 units) before the x, which
  // moves to 3; the second deletes 3 to 4, the x itself. What is left before the name is 3 units
  // and " = ", so the hit starts at 6. Counting bytes, or applying the second change to the old
  // text, would give another result.
  published = server.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["version"], 2);
  EXPECT_EQ(ranges_of(published), std::vector<json>{range(0, 6, 13)}) << published.dump();

  // A change without a range is the whole text.
  server.notify("textDocument/didChange", change_params(uri, 3, {{{"text", "gets(\nstrcpy("}}}));
  published = server.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["version"], 3);
  EXPECT_EQ(ranges_of(published), std::vector<json>{range(1, 0, 7)});

  // The length is right and only the JSON is broken, so the server can tell where the next message
  // starts. It answers -32700 with a null id, there being no id to read, and the session goes on.
  server.send_raw("Content-Length: 5\r\n\r\n{oops");
  const json parse_error = server.receive_where([](const json& m) { return m.contains("error"); });
  EXPECT_EQ(parse_error["error"]["code"], -32700);
  EXPECT_TRUE(parse_error["id"].is_null());

  // Neither notification may end the session, and cancelling id 3 before it is used must not
  // swallow the later request with that id. That one is answered with -32601, method not found.
  server.notify("$/cancelRequest", {{"id", 3}});
  server.notify("$/setTrace", {{"value", "off"}});
  server.request(3, "textDocument/hover");
  EXPECT_EQ(server.reply_to(3)["error"]["code"], -32601);

  // Closing publishes an empty list, so that the editor drops what it still shows for the
  // document.
  server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  published = server.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["uri"], uri);
  EXPECT_EQ(published["params"]["diagnostics"], json::array());

  server.request(4, "shutdown");
  // The result must be there and be null. `contains` is asked first because indexing a const
  // object with a missing key is undefined.
  const json shut = server.reply_to(4);
  EXPECT_TRUE(shut.contains("result") && shut["result"].is_null()) << shut.dump();
  // After shutdown only exit is expected; a request is refused with -32600, invalid request.
  server.request(5, "textDocument/hover");
  EXPECT_EQ(server.reply_to(5)["error"]["code"], -32600);
  server.notify("exit");
  // Status 0 is earned by the shutdown before the exit; the first of the cases below leaves it out
  // and gets 1.
  EXPECT_EQ(server.wait_for_exit(), 0) << server.error_output();
}

// One way to end a session: `end` acts on an initialized server, which must then stop by itself
// with `status`.
struct ending_case {
  const char* name;
  std::function<void(lsp_session&)> end;
  int status;
  // Searched for as a part of the output. The empty string is found in anything, so such a case
  // demands nothing of standard error.
  const char* said;  // on standard error, or empty
  // Whether the client is also sent a parse error before the server ends.
  bool parse_error_reply;
};

const ending_case ending_cases[] = {
    {"exit without shutdown", [](lsp_session& s) { s.notify("exit"); }, 1, "", false},
    {"the input ends without exit", [](lsp_session& s) { s.close_input(); }, 1, "ended without exit", false},
    {"the input ends inside a message",
     [](lsp_session& s) {
       // The header promises 50 bytes and only 10 follow, so the input ends while the server still
       // waits for the other 40.
       s.send_raw("Content-Length: 50\r\n\r\n{\"jsonrpc\"");
       s.close_input();
     },
     1, "inside a message body", false},
    {"a header without Content-Length",
     [](lsp_session& s) { s.send_raw("Content-Type: x\r\n\r\n{}"); }, 1, "without Content-Length", true},
};

// ServerSessions start a server of their own for each case, or one under
// limits.
TEST(ServerSessions, EveryEndingGivesItsStatus) {
  // Each case ends its server, so each needs a new one.
  for (const ending_case& c : ending_cases) {
    SCOPED_TRACE(c.name);
    lsp_session server(LSP_PROGRAM);
    initialize(server, json::object());
    c.end(server);
    if (c.parse_error_reply) {
      EXPECT_EQ(server.receive()["error"]["code"], -32700);
    }
    // Waiting comes before reading standard error: only once the process has ended is its output
    // complete.
    EXPECT_EQ(server.wait_for_exit(), c.status);
    EXPECT_NE(server.error_output().find(c.said), std::string::npos) << server.error_output();
  }
}

// A request's id must be a number or a string; any other is not echoed,
// and the server goes on.
TEST_F(ServerSession, ARequestWithAnIdThatIsNeitherNumberNorStringIsRefused) {
  // A million arrays inside one another: code that recursed once per level to parse, copy or free
  // the id could run out of stack. The second body that uses it has no method either.
  const std::string deeply_nested = std::string(1000000, '[') + std::string(1000000, ']');
  const std::string bodies[] = {
      R"({"jsonrpc":"2.0","id":)" + deeply_nested + R"(,"method":"textDocument/hover"})",
      R"({"jsonrpc":"2.0","id":)" + deeply_nested + "}",
      R"({"jsonrpc":"2.0","id":{"a":1},"method":"textDocument/hover"})",
      R"({"jsonrpc":"2.0","id":true,"method":"textDocument/hover"})",
  };
  initialize(server, json::object());
  for (const std::string& body : bodies) {
    // Framed by hand so that the body goes out as exactly this text, without being built as a json
    // value here first.
    server.send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    // The next message whatever it is, not one picked out: the refusal has to be the direct answer
    // to this body.
    const json refused = server.receive();
    EXPECT_EQ(refused["error"]["code"], -32600) << refused.dump();
    EXPECT_TRUE(refused["id"].is_null()) << refused.dump();
  }
  // A reply to an ordinary request shows that the server outlived all four bodies.
  server.request(8, "shutdown");
  EXPECT_FALSE(server.reply_to(8).is_null()) << server.error_output();
}

// The worker is blocked writing diagnostics the client does not read: exit
// still ends the server.
TEST_F(ServerSession, ExitEndsTheServerWhileAPublicationWaitsForTheClient) {
  // Nothing may be read from the server between the open and the exit. Reading would empty the
  // pipe and free the worker, and the case under test would not arise.
  start();
  std::string many_hits;
  for (int line = 0; line < 20000; ++line) many_hits += "strcpy(\n";
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "a.c"), many_hits));
  // Far longer than the scan takes; the publication is larger than a pipe holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  server.notify("exit");
  // 1 because no shutdown came first. A server that hung would give -1 at the deadline.
  EXPECT_EQ(server.wait_for_exit(), 1);
}

// The limit must let the server start and hold the text, yet be too small for the scan of it. The
// failure has to reach the client as a message naming the document, and the next document must be
// scanned as usual.
TEST(ServerSessions, AScanThatRunsOutOfMemoryIsAnErrorForItsDocumentOnly) {
#ifdef VELMIR_SANITIZED
  GTEST_SKIP() << "sanitized: a low ulimit -v stops the program before it starts";
#endif
  if (!can_run_as_nobody()) GTEST_SKIP() << "cannot run as nobody";
  scratch_dir dir;
  const std::string rules = dir.write("rules.ini", rule_file_with_apis(strcpy_rule));
  // nobody reads the rules.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(rules.c_str(), 0644);
  nobodys_place place;
  // ulimit -v counts in KiB, so this is about 195 MiB of address space. `exec` puts the server in
  // bash's place with the limit still on it, and $0 is the argument after the command string, the
  // program's path.
  lsp_session server(as_nobody({"/bin/bash", "-c", "ulimit -v 200000 && exec \"$0\"", place.of(LSP_PROGRAM)}));
  initialize(server, {{"rules", rules}, {"debounceMs", 0}});
  std::string many_hits;
  // 500000 lines of 8 bytes are only 4 MB of text, but each line is a hit.
  for (int line = 0; line < 500000; ++line) many_hits += "strcpy(\n";
  const std::string large = file_uri(dir / "large.c");
  server.notify("textDocument/didOpen", open_params(large, many_hits));
  const json shown = server.notification("window/showMessage");
  ASSERT_FALSE(shown.is_null()) << server.error_output();
  // 1 is an error in the protocol.
  EXPECT_EQ(shown["params"]["type"], 1);
  EXPECT_NE(shown.dump().find(large), std::string::npos) << shown.dump();
  EXPECT_NE(shown.dump().find("out of memory"), std::string::npos) << shown.dump();
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "small.c"), "strcpy("));
  // The small document gets its diagnostics from the same process, so the failed scan cost neither
  // the worker nor the rules.
  EXPECT_EQ(ranges_of(server.notification("textDocument/publishDiagnostics")), std::vector<json>{range(0, 0, 7)});
}

// A version past the 64-bit range is refused, not published as another number.
TEST_F(ServerSession, AVersionPastTheIntegerRangeIsRefused) {
  start();
  json params = open_params(file_uri(dir / "a.c"), "strcpy(");
  // 2 to the 63rd is one more than the largest signed 64-bit number, 9223372036854775807. The
  // operand is made 64 bits wide and unsigned first, since shifting an int that far is undefined.
  params["textDocument"]["version"] = std::uint64_t{1} << 63;
  server.notify("textDocument/didOpen", params);
  server.request(8, "shutdown");
  // Taken unfiltered: had the open been accepted and published before the shutdown was answered,
  // those diagnostics would come first, and their missing id would read as 0.
  const json first = server.receive();
  EXPECT_EQ(first.value("id", 0), 8) << first.dump();
  EXPECT_NE(server.error_output().find("no integer \"version\""), std::string::npos) << server.error_output();
}

TEST(ServerSessions, NoThreadForTheScansIsSaid) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "cannot run as nobody";
  // nobody's one process is the server itself: its worker cannot start.
  nobodys_place place;
  // The limit counts nobody's processes and threads together. Without `exec`, bash would be the
  // one process allowed and could not start the server at all.
  lsp_session server(as_nobody({"/bin/bash", "-c", "ulimit -u 1 && exec \"$0\"", place.of(LSP_PROGRAM)}));
  // No initialize is sent: the server has to give up by itself, before any message.
  EXPECT_EQ(server.wait_for_exit(), 1);
  EXPECT_NE(server.error_output().find("cannot start the thread that scans"), std::string::npos)
      << server.error_output();
}

TEST_F(ServerSession, UTF8PositionsWhenTheClientOffersThem) {
  // Both encodings are offered and UTF-8 is taken, so characters are bytes from here on, in what
  // the server sends and in the ranges it is sent.
  start(strcpy_rule, {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}});
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "a.c"), "\xC3\xA9 strcpy("));
  // The accented letter is 2 bytes and the blank 1, so the name starts at 3; in UTF-16 units it
  // would be 2.
  EXPECT_EQ(ranges_of(server.notification("textDocument/publishDiagnostics")), std::vector<json>{range(0, 3, 10)});
  // Bytes 2 to 3 are the blank. Without it the name follows the letter directly and starts at 2.
  server.notify("textDocument/didChange",
                change_params(file_uri(dir / "a.c"), 2, {{{"range", range(0, 2, 3)}, {"text", ""}}}));
  EXPECT_EQ(ranges_of(server.notification("textDocument/publishDiagnostics")), std::vector<json>{range(0, 2, 9)});
}

// Both documents hold the same text, which either rule file would hit once at a different name, so
// the single code tells which file was used. It also shows that the nearest file stands alone:
// were the two merged, b.c would have two diagnostics. The blank in the folder's name makes the
// server decode the URI to find the files.
TEST_F(ServerSession, TheNearestRuleFileAboveTheDocument) {
  dir.write("my project/VELMIR.INI", rule_file_with_apis("gets(=1;no bound\n"));
  dir.write("my project/src/deeper/.velmir.ini", rule_file_with_apis(strcpy_rule));
  initialize(server, {{"debounceMs", 0}});
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "my project/src/a.c"), "gets(strcpy("));
  json published = server.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "gets(");
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "my project/src/deeper/b.c"), "gets(strcpy("));
  published = server.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "strcpy(");
}

// The second document has no rules either, but the user has been told already; repeating the
// message for each opened file would be noise.
TEST_F(ServerSession, WithoutARuleFileOneMessageSaysSo) {
  initialize(server, {{"debounceMs", 0}});
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "a.c"), "strcpy("));
  const json shown = server.notification("window/showMessage");
  EXPECT_NE(shown["params"]["message"].get<std::string>().find("no rule file"), std::string::npos);
  server.notify("textDocument/didOpen", open_params(file_uri(dir / "b.c"), "strcpy("));
  server.request(7, "shutdown");
  EXPECT_FALSE(server.reply_to(7).is_null());
  // Nothing more: no second message, no diagnostics.
  EXPECT_TRUE(server.receive(std::chrono::milliseconds(300)).is_null());
}

TEST_F(ServerSession, AChangedRuleFileIsLoadedAgainAndABrokenOneKeepsTheLastRules) {
  const std::string uri = file_uri(dir / "a.c");
  start();
  // Holds both names, so the one code published shows which version of the rules was in force.
  server.notify("textDocument/didOpen", open_params(uri, "gets(strcpy("));
  EXPECT_EQ(server.notification("textDocument/publishDiagnostics")["params"]["diagnostics"][0]["code"], "strcpy(");

  // Another size: seen at the next scan, which a save starts.
  write_file(rules, rule_file_with_apis("gets(=1;no bound\n"));
  server.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
  json published = server.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "gets(");

  // This text is refused as a rule file. The rules in force must remain those read before it, the
  // ones for `gets(`.
  write_file(rules, "[APIS]\nstrcpy(=1;x\n");
  // Type 2 says that the file was changed.
  server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(rules)}, {"type", 2}}}}});
  // The message is awaited before the diagnostics because waiting for one method throws away the
  // others that arrive meanwhile. In the other order the message would be lost.
  const json shown = server.notification("window/showMessage");
  EXPECT_EQ(shown["params"]["type"], 1);
  EXPECT_NE(shown["params"]["message"].get<std::string>().find("Error Loading VELMIR.INI"), std::string::npos)
      << shown.dump();
  published = server.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "gets(");

  // The same broken file is told once, however often it is looked at again.
  server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(rules)}, {"type", 2}}}}});
  // The next message of any kind: were the error told a second time, it would arrive here in place
  // of the diagnostics.
  published = server.receive();
  EXPECT_EQ(published.value("method", ""), "textDocument/publishDiagnostics") << published.dump();
}

// The server reaches its rule file in two ways, and a deletion has to have the same effect for
// both.
struct rule_place_case {
  const char* name;
  const char* rule_file;  // in the scratch folder
  bool configured;        // named in initializationOptions, or found beside the document
};

const rule_place_case rule_place_cases[] = {
    {"configured", "rules.ini", true},
    {"found beside the document", "VELMIR.INI", false},
};

// Its rules are gone with the file, so are their diagnostics; they come back with it.
TEST(ServerSessions, ADeletedRuleFileTakesItsDiagnosticsAway) {
  for (const rule_place_case& c : rule_place_cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    const std::string rules = dir.write(c.rule_file, rule_file_with_apis(strcpy_rule));
    const std::string uri = file_uri(dir / "a.c");
    lsp_session server(LSP_PROGRAM);
    // Without "rules" in the options the server has to look for the file itself.
    initialize(server, c.configured ? json{{"rules", rules}, {"debounceMs", 0}} : json{{"debounceMs", 0}});
    server.notify("textDocument/didOpen", open_params(uri, "strcpy("));
    EXPECT_EQ(ranges_of(server.notification("textDocument/publishDiagnostics")), std::vector<json>{range(0, 0, 7)});

    std::filesystem::remove(rules);
    // Type 3 says that the file was deleted. It is removed first, so that the server no longer
    // finds it when it looks.
    server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(rules)}, {"type", 3}}}}});
    json published = server.notification("textDocument/publishDiagnostics");
    // Still version 1: the document did not change, only its rules, and the editor must be able to
    // match the list to the text it has.
    EXPECT_EQ(published["params"]["version"], 1) << published.dump();
    EXPECT_EQ(published["params"]["diagnostics"], json::array()) << published.dump();

    write_file(rules, rule_file_with_apis(strcpy_rule));
    // Type 1 says that the file was created. The open document is scanned again without any word
    // from the client about the document itself.
    server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(rules)}, {"type", 1}}}}});
    EXPECT_EQ(ranges_of(server.notification("textDocument/publishDiagnostics")), std::vector<json>{range(0, 0, 7)});
  }
}

// The text is put into the message as it stands, so its escapes are read by the server's JSON
// parser and not by the C++ compiler.
struct surrogate_case {
  const char* name;
  std::string text;  // as escaped in the message
  int strcpy_at;     // in UTF-8 bytes: U+FFFD takes 3, a pair's character 4
};

const surrogate_case surrogate_cases[] = {
    {"a lone high surrogate", R"(x\ud800 strcpy()", 5},
    {"a lone low surrogate", R"(\uDC00strcpy()", 3},
    {"a lone one at the end of the text", R"(strcpy(\ud800)", 0},
    {"a high one before an escape that is no low one", R"(\ud800\u0020strcpy()", 4},
    {"a lone one before a pair", R"(\ud800\ud83d\ude00strcpy()", 7},
    {"a pair is kept", R"(\ud83d\ude00strcpy()", 4},
    {"an escaped backslash before u is no escape", R"(\\ud800strcpy()", 6},
};

// One character the editor cannot send whole reads as U+FFFD; the rest of
// the document stays as sent.
TEST_F(ServerSession, ALoneSurrogateInAMessageIsOneReplacementCharacter) {
  // Only UTF-8 is offered, so the ranges count bytes and tell a replacement of 3 bytes from a
  // pair's 4.
  start(strcpy_rule, {{"general", {{"positionEncodings", {"utf-8"}}}}});
  int document = 0;
  for (const surrogate_case& c : surrogate_cases) {
    SCOPED_TRACE(c.name);
    // A document of its own for each case, so that every one is a first open at version 1.
    const std::string uri = file_uri(dir / ("a" + std::to_string(++document) + ".c"));
    // Put together as text, because a json value holds decoded UTF-8 and could not carry half a
    // pair to the server.
    const std::string body =
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
        R"(","languageId":"c","version":1,"text":")" + c.text + R"("}}})";
    server.send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    // An error is picked as well, so that a refused message is reported at once and not only when
    // the deadline passes.
    const json published = server.receive_where([](const json& m) { return m.contains("method") || m.contains("error"); });
    if (published.value("method", "") != "textDocument/publishDiagnostics") {
      ADD_FAILURE() << "no diagnostics but " << published.dump();
      // Goes on to the next case, where an ASSERT would end the test at the first failure.
      continue;
    }
    EXPECT_EQ(ranges_of(published), std::vector<json>{range(0, c.strcpy_at, c.strcpy_at + 7)}) << published.dump();
  }
}

// A document closed while its scan runs: the empty list is the last word.
TEST_F(ServerSession, NoDiagnosticsFollowTheClose) {
  const std::string uri = file_uri(dir / "a.c");
  start();
  std::string many_hits;
  // 40000 hits on 20000 lines, to keep the scan busy when the close arrives.
  for (int line = 0; line < 20000; ++line) many_hits += "strcpy(strcpy(\n";
  server.notify("textDocument/didOpen", open_params(uri, many_hits));
  // Long enough for the scan to start, far shorter than it takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  server.request(9, "shutdown");
  // Set by the first empty list and never cleared. Diagnostics before it are allowed, as the scan
  // may win the race; any after it would bring back marks on a closed document.
  bool closed = false;
  // Reads up to the reply with id 9, or to null if none comes. A notification has no id and counts
  // as 0, so it does not end the loop.
  for (json message = server.receive(); !message.is_null() && message.value("id", 0) != 9; message = server.receive()) {
    if (message.value("method", "") != "textDocument/publishDiagnostics") continue;
    const bool empty = message["params"]["diagnostics"].empty();
    EXPECT_FALSE(closed && !empty) << "diagnostics came after the close";
    closed = closed || empty;
  }
  EXPECT_TRUE(closed);
  // The shutdown reply may come before the scan ends: wait for what follows.
  EXPECT_TRUE(server.receive(std::chrono::seconds(1)).is_null());
}

// Changes that come quicker than the quiet period are scanned once, as the last.
TEST_F(ServerSession, ChangesWithinTheQuietPeriodAreScannedOnce) {
  const std::string uri = file_uri(dir / "a.c");
  rules = dir.write("rules.ini", rule_file_with_apis(strcpy_rule));
  initialize(server, {{"rules", rules}, {"debounceMs", 500}});
  // The first version is published and read before the typing starts, so that the next publication
  // can only come from the changes.
  server.notify("textDocument/didOpen", open_params(uri, ""));
  EXPECT_EQ(server.notification("textDocument/publishDiagnostics")["params"]["version"], 1);
  // Typing: each change long after a scan would have ended, well within the period.
  for (int version = 2; version <= 6; ++version) {
    // Five changes 20 ms apart take about 100 ms, well inside the 500 ms that must pass without
    // one before a scan.
    server.notify("textDocument/didChange", change_params(uri, version, {{{"text", "strcpy("}}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The first publication after the typing is already version 6: one for any of 2 to 5 would be
  // met here first and fail.
  EXPECT_EQ(server.notification("textDocument/publishDiagnostics")["params"]["version"], 6);
}

TEST_F(ServerSession, ANewerVersionAlwaysWins) {
  const std::string uri = file_uri(dir / "a.c");
  start();
  server.notify("textDocument/didOpen", open_params(uri, ""));
  constexpr int last = 60;
  // Version n puts n line breaks before the name, so the line of the hit shows which text was
  // scanned, whatever version number is attached to it.
  for (int version = 2; version <= last; ++version)
    server.notify("textDocument/didChange",
                  change_params(uri, version, {{{"text", std::string(version, '\n') + "strcpy("}}}));
  std::int64_t seen = 0;
  json published;
  // Versions may be skipped, since a newer change can overtake a scan, but they must rise
  // strictly, and the last one has to arrive.
  while (seen < last) {
    published = server.notification("textDocument/publishDiagnostics");
    ASSERT_FALSE(published.is_null()) << "no diagnostics for version " << last;
    const std::int64_t version = published["params"]["version"];
    EXPECT_GT(version, seen) << "a stale version came after a newer one";
    seen = version;
  }
  EXPECT_EQ(ranges_of(published), std::vector<json>{range(last, 0, 7)});
}


// Rules whose names hold blanks, commas, brackets, a quote and a backslash.
const std::string suppression_rules = strcpy_rule + "a, b[c](=1;odd\nsay\"hi(=1;quoted\nback\\slash(=1;slanted\n";

// A publication's hits as LINE:CHARACTER:MESSAGE, in order.
std::vector<std::string> shown_hits(const json& published) {
  // Sorted as strings, as host_hits does, so that the two lists compare whatever order each
  // program reports in. The lists expected in the table must be in string order too, where "10:"
  // comes before "2:".
  std::vector<std::string> hits;
  for (const json& d : published["params"]["diagnostics"])
    hits.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                   std::to_string(d["range"]["start"]["character"].get<int>()) + ":" + d["message"].get<std::string>());
  std::sort(hits.begin(), hits.end());
  return hits;
}

// What velmir-host prints for text as the file at path, in the same form:
// the texts here hold only ASCII and no CR before a hit, so that its line
// and byte column less one are the editor's line and character.
std::vector<std::string> host_hits(const std::string& rules, const std::string& path, const std::string& text) {
  write_file(path, text);
  const program_result run = run_program({HOST_PROGRAM, rules, path});
  // 0 and 1 both count as a finished run here; anything higher is a failure.
  EXPECT_LE(run.exit_status, 1) << run.err;
  std::vector<std::string> hits;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // The path is cut off by its length, with the colon after it, so a colon inside the path does
    // no harm. /d/host.c:3:1: warning: m leaves 3:1: warning: m, which becomes 2:0:m.
    std::istringstream fields(line.substr(path.size() + 1));
    int number = 0, column = 0;
    char colon = 0;
    // Reading stops behind the column, so the rest of the line begins with the colon of ":
    // warning: ".
    fields >> number >> colon >> column;
    std::string rest;
    std::getline(fields, rest);
    const std::string warning = ": warning: ";
    EXPECT_TRUE(rest.starts_with(warning)) << line;
    hits.push_back(std::to_string(number - 1) + ":" + std::to_string(column - 1) + ":" + rest.substr(warning.size()));
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

// One text with the hits that must remain. Both velmir-lsp and velmir-host are held to the same
// list, so a change to how markers are read has to be made to both.
struct suppression_case {
  const char* name;
  // A std::string with its length given where needed, as one text holds a byte 0.
  std::string text;
  std::vector<std::string> shown;  // LINE:CHARACTER:MESSAGE
};

const std::string strcpy_at_0 = "0:0:" + strcpy_message;

// A name in a marker must be the rule's whole name: "strcpy" without its parenthesis holds nothing
// back. In the unclosed case the marker is void and its own text is scanned like any other, where
// the name starts at character 29, just after the quote.
const suppression_case suppression_cases[] = {
    {"a plain allow", "strcpy(a); // velmir: allow\n", {}},
    {"a named allow that matches", "strcpy(a); // velmir: allow \"gets(\" \"strcpy(\"\n", {}},
    {"a named allow that does not match", "strcpy(a); // velmir: allow \"gets(\" \"strcpy\"\n", {strcpy_at_0}},
    {"allow-next-line holds the next line only", "// velmir: allow-next-line\nstrcpy(a);\nstrcpy(b);\n",
     {"2:0:" + strcpy_message}},
    {"allow-next-line leaves its own line", "strcpy(a); // velmir: allow-next-line\n", {strcpy_at_0}},
    {"a marker's own names are no hits", "// velmir: allow-next-line \"strcpy(\"\nx;\n", {}},
    {"allow on the line before holds nothing", "// velmir: allow\nstrcpy(a);\n", {"1:0:" + strcpy_message}},
    {"a name with blanks, commas and brackets", "x = a, b[c](1); // velmir: allow \"a, b[c](\"\n", {}},
    {"a name with an escaped quote and backslash",
     "say\"hi(1); back\\slash(2); // velmir: allow \"say\\\"hi(\" \"back\\\\slash(\"\n", {}},
    {"a name that is not closed holds nothing, and the rule hits in it",
     "strcpy(a); // velmir: allow \"strcpy(\n", {strcpy_at_0, "0:29:" + strcpy_message}},
    {"a CR inside the marker is dropped", "strcpy(a); // velmir:\rallow\n", {}},
    {"CR LF lines", "// velmir: allow-next-line\r\nstrcpy(a);\r\n", {}},
    {"a byte 0 ends the line's text", std::string("strcpy(a); \0 // velmir: allow\n", 30), {strcpy_at_0}},
    {"a byte 26 ends the text", "strcpy(a); \x1a // velmir: allow\n", {strcpy_at_0}},
};

TEST_F(ServerSession, InlineSuppressionsHoldBackWhatTheHostHoldsBack) {
  start(suppression_rules);
  int version = 0;
  const std::string uri = file_uri(dir / "a.c");
  server.notify("textDocument/didOpen", open_params(uri, "", ++version));
  // Read and dropped, so that the first publication met in the loop belongs to the first case.
  server.notification("textDocument/publishDiagnostics");
  for (const suppression_case& c : suppression_cases) {
    SCOPED_TRACE(c.name);
    // The whole text is replaced under a rising version, so one document serves all cases.
    server.notify("textDocument/didChange", change_params(uri, ++version, {{{"text", c.text}}}));
    const json published = server.notification("textDocument/publishDiagnostics");
    EXPECT_EQ(shown_hits(published), c.shown) << published.dump();
    EXPECT_EQ(host_hits(rules, dir / "host.c", c.text), c.shown);
  }
}

// The diagnostics of the document's first publication, and the code
// actions offered for them.
struct offered {
  json diagnostics;
  json actions;
};

// Plays the editor's part: opens the document, then returns the diagnostics it was sent as the
// context of the request. `id` must be new for each call on the same server.
offered actions_for(lsp_session& server, const std::string& uri, const std::string& text, int id) {
  server.notify("textDocument/didOpen", open_params(uri, text));
  const json diagnostics = server.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
  // The range is the start of the document even where the hit is on a later line, so the actions
  // have to follow from the diagnostics in the context.
  server.request(id, "textDocument/codeAction",
                 {{"textDocument", {{"uri", uri}}},
                  {"range", range(0, 0, 0)},
                  {"context", {{"diagnostics", diagnostics}}}});
  return {diagnostics, server.reply_to(id)["result"]};
}

struct action_case {
  const char* name;
  const char* file;
  std::string text;
  std::string title;  // empty: no action
  // The end of the hit's line, before its line break; in the UTF-16 case the emoji counts 2, which
  // gives 13.
  json at;            // where the marker goes
  std::string inserted;
  // Written out in full rather than computed from the edit, so that velmir-host judges a text that
  // does not depend on the server's answer.
  std::string edited;  // the text with it
};

json at(int line, int character) { return {{"line", line}, {"character", character}}; }

const std::string allow_strcpy = " // velmir: allow \"strcpy(\"";

// The file name decides how the comment opens: // for C, # for Python, -- for Lua. A quote or
// backslash in the rule's name is escaped inside the marker. The last two have no action, because
// a marker after the backslash would break the continued line, and one after a byte 0 would not be
// read.
const action_case action_cases[] = {
    {"C", "a.c", "int f() {\n  strcpy(a, b);\n}\n", "Allow strcpy( on this line", at(1, 15), allow_strcpy,
     "int f() {\n  strcpy(a, b);" + allow_strcpy + "\n}\n"},
    {"Python", "a.py", "strcpy(a)\n", "Allow strcpy( on this line", at(0, 9), " # velmir: allow \"strcpy(\"",
     "strcpy(a) # velmir: allow \"strcpy(\"\n"},
    {"Lua, the name's case aside", "A.LUA", "strcpy(a)", "Allow strcpy( on this line", at(0, 9),
     " -- velmir: allow \"strcpy(\"", "strcpy(a) -- velmir: allow \"strcpy(\""},
    {"before a CR LF", "a.c", "x;\r\nstrcpy(a);\r\n", "Allow strcpy( on this line", at(1, 10), allow_strcpy,
     "x;\r\nstrcpy(a);" + allow_strcpy + "\r\n"},
    {"UTF-16 units", "a.c", "strcpy(\"\xF0\x9F\x98\x80\");", "Allow strcpy( on this line", at(0, 13), allow_strcpy,
     "strcpy(\"\xF0\x9F\x98\x80\");" + allow_strcpy},
    {"a quote in the name", "a.c", "say\"hi(1);", "Allow say\"hi( on this line", at(0, 10),
     " // velmir: allow \"say\\\"hi(\"", "say\"hi(1); // velmir: allow \"say\\\"hi(\""},
    {"a backslash in the name", "a.c", "back\\slash(1);", "Allow back\\slash( on this line", at(0, 14),
     " // velmir: allow \"back\\\\slash(\"", "back\\slash(1); // velmir: allow \"back\\\\slash(\""},
    {"a line that continues", "a.c", "#define X strcpy(a) \\\n  + 1\n", "", {}, "", ""},
    {"a line with a byte 0", "a.c", std::string("strcpy(a); \0 x\n", 15), "", {}, "", ""},
};

// The quick fix applied as an editor applies it: the diagnostic is gone,
// and velmir-host holds the hit back in the edited text too.
TEST_F(ServerSession, TheAllowActionHoldsItsHitBack) {
  start(suppression_rules);
  int id = 10;
  for (const action_case& c : action_cases) {
    SCOPED_TRACE(c.name);
    const std::string uri = file_uri(dir / c.file);
    const offered got = actions_for(server, uri, c.text, ++id);
    // One diagnostic is expected even where no action is offered: the hit is real, there is just
    // no place for a marker.
    ASSERT_EQ(got.diagnostics.size(), 1u) << got.diagnostics.dump();
    if (c.title.empty()) {
      EXPECT_EQ(got.actions, json::array());
      continue;
    }
    ASSERT_EQ(got.actions.size(), 1u) << got.actions.dump();
    const json& action = got.actions[0];
    EXPECT_EQ(action["title"], c.title);
    EXPECT_EQ(action["kind"], "quickfix");
    EXPECT_EQ(action["diagnostics"], got.diagnostics);
    const json edits = action["edit"]["changes"][uri];
    ASSERT_EQ(edits.size(), 1u) << action.dump();
    // Start and end are the same, so the edit inserts and replaces nothing.
    EXPECT_EQ(edits[0]["range"], json({{"start", c.at}, {"end", c.at}}));
    EXPECT_EQ(edits[0]["newText"], c.inserted);

    // The server's own edit is sent back unaltered as an incremental change; version 2 follows the
    // 1 of the open.
    server.notify("textDocument/didChange",
                  change_params(uri, 2, {{{"range", edits[0]["range"]}, {"text", edits[0]["newText"]}}}));
    const json published = server.notification("textDocument/publishDiagnostics");
    EXPECT_EQ(published["params"]["diagnostics"], json::array()) << published.dump();
    // The same file name serves every language: the host finds the marker after #, -- or //
    // without help from the extension.
    EXPECT_EQ(host_hits(rules, dir / "edited.txt", c.edited), std::vector<std::string>{});
    // The same name is opened again by later cases. The empty list that the close publishes is
    // read here, or the next case would take it for its own first publication.
    server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(server.notification("textDocument/publishDiagnostics")["params"]["diagnostics"], json::array());
  }
}

TEST_F(ServerSession, AllowActionsOnlyForOurDiagnosticsAndOnePerRuleAndLine) {
  start(suppression_rules);
  const std::string uri = file_uri(dir / "a.c");
  // Three hits on one line but only two rules: the two for `strcpy(` share an action that lists
  // both diagnostics, since one marker holds back both.
  const offered got = actions_for(server, uri, "strcpy(strcpy(say\"hi(", 1);
  ASSERT_EQ(got.diagnostics.size(), 3u);
  ASSERT_EQ(got.actions.size(), 2u) << got.actions.dump();
  EXPECT_EQ(got.actions[0]["title"], "Allow strcpy( on this line");
  EXPECT_EQ(got.actions[0]["diagnostics"].size(), 2u);
  EXPECT_EQ(got.actions[1]["title"], "Allow say\"hi( on this line");

  // A diagnostic of another tool, alike in all but its source.
  json foreign = got.diagnostics[0];
  foreign["source"] = "another";
  json no_hit = got.diagnostics[0];
  // Source and code still match, but there is no comma behind the name in the message, and that
  // alone is enough for no action.
  no_hit["message"] = "strcpy( without its comma";
  const json params = {{"textDocument", {{"uri", uri}}},
                       {"range", range(0, 0, 0)},
                       {"context", {{"diagnostics", {foreign, no_hit}}}}};
  server.request(2, "textDocument/codeAction", params);
  // Nothing to offer is an empty list and not an error.
  EXPECT_EQ(server.reply_to(2)["result"], json::array());

  json only_refactors = params;
  // These diagnostics did get actions above; now the client asks for refactorings only, and a
  // quick fix is none.
  only_refactors["context"] = {{"diagnostics", got.diagnostics}, {"only", {"refactor"}}};
  server.request(3, "textDocument/codeAction", only_refactors);
  EXPECT_EQ(server.reply_to(3)["result"], json::array());

  json not_open = params;
  not_open["textDocument"]["uri"] = file_uri(dir / "b.c");
  server.request(4, "textDocument/codeAction", not_open);
  // A document that is not open has no text to place a marker in, so the request is refused with
  // -32602, invalid params.
  EXPECT_EQ(server.reply_to(4)["error"]["code"], -32602);
}

}  // namespace
}  // namespace velmir::test
