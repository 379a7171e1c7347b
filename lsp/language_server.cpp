/*
 * Answers a client's messages on the caller's thread and scans its documents on a second one.
 * handle sorts a message into a request, which is answered, or a notification, which may change
 * documents_ and queue_. The worker loops in work: next_due hands it a snapshot of the document
 * due soonest, check scans that with lock_ released, and publish sends the result if the
 * document's generation still matches. lock_ guards documents_, queue_ and the output, so messages
 * do not interleave. Until initialize has succeeded, other requests are refused and notifications
 * other than exit are dropped.
 */
#include "lsp/language_server.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

#include "host/road/scanner_name.h"
#include "lsp/allow_action.h"
#include "lsp/diagnostics.h"
#include "lsp/document_changes.h"
#include "lsp/document_hits.h"
#include "lsp/file_uri.h"

namespace velmir::lsp {
namespace {

// This and message_warning are the protocol's MessageType numbers, which tell sends as the type of
// window/showMessage.
constexpr int message_error = 1;
// A quiet period longer than this would only look like a server that hangs.
constexpr std::chrono::milliseconds longest_debounce{60000};
constexpr int message_warning = 2;

void log(const std::string& text) { std::fprintf(stderr, "velmir-lsp: %s\n", text.c_str()); }

// The name velmir-host gives the scanner for the file when it checks it
// alone: its path, or the alias in its private directory for a path the
// report line cannot carry whole. The filter's cut of a long report line
// counts this name, so the messages read the same.
std::string report_name_of(const std::string& path) {
  // An unset and an empty TMPDIR both mean /tmp; with TMPDIR=/var/t the pattern becomes
  // /var/t/velmir-host-XXXXXX/s.
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string alias =
      host::alias_of(std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/velmir-host-XXXXXX/s", 0);
  return host::is_named_by_alias(path, alias) ? alias : path;
}

// Gives a shared null for a missing name or a value that is not an object, so look-ups nest
// without checks and an absent member reads like an explicit null. The reference otherwise points
// into `object` and lives no longer than it.
const json& member(const json& object, const char* name) {
  static const json absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

// The invalid_argument thrown here is caught in handle, which answers a request with
// invalid_params and only logs a notification.
const std::string& string_member(const json& object, const char* name) {
  const json& value = member(object, name);
  if (!value.is_string()) throw std::invalid_argument(std::string("no string \"") + name + "\"");
  return value.get_ref<const std::string&>();
}

std::int64_t integer_member(const json& object, const char* name) {
  const json& value = member(object, name);
  // One past the 64-bit range would come back negative.
  if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX))
    throw std::invalid_argument(std::string("no integer \"") + name + "\"");
  return value.get<std::int64_t>();
}

// Tries rootUri, then rootPath, then the first workspace folder. A rootUri that path_of_file_uri
// cannot turn into a path does not end the search.
std::optional<std::string> root_of(const json& params) {
  if (const json& uri = member(params, "rootUri"); uri.is_string())
    if (auto path = path_of_file_uri(uri.get_ref<const std::string&>())) return path;
  if (const json& path = member(params, "rootPath"); path.is_string()) return path.get<std::string>();
  if (const json& folders = member(params, "workspaceFolders"); folders.is_array() && !folders.empty())
    if (const json& uri = member(folders.front(), "uri"); uri.is_string())
      return path_of_file_uri(uri.get_ref<const std::string&>());
  return std::nullopt;
}

// A client that leaves out any level of this path yields false, and initialize then settles on
// UTF-16.
bool offers_utf8(const json& params) {
  const json& offered = member(member(member(params, "capabilities"), "general"), "positionEncodings");
  if (!offered.is_array()) return false;
  for (const json& encoding : offered)
    if (encoding == "utf-8") return true;
  return false;
}

// Quick fixes are all it offers: a request for other kinds only gets none.
bool asks_for_quick_fixes(const json& context) {
  // Without an array here nothing is filtered; an empty array matches no kind, so it asks for no
  // quick fixes.
  const json& only = member(context, "only");
  if (!only.is_array()) return true;
  return std::find(only.begin(), only.end(), "quickfix") != only.end();
}

}  // namespace

// The thread starts in the body, when the lock, the queue and the other members it uses are
// already constructed. A failed start becomes a runtime_error with a readable reason.
language_server::language_server(writer write) : write_(std::move(write)) {
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error& error) {
    throw std::runtime_error(std::string("cannot start the thread that scans: ") + error.what());
  }
}

language_server::~language_server() {
  {
    // Set under the lock so that the worker cannot test stopping_, miss the wake-up and then sleep
    // for good.
    const std::lock_guard<std::mutex> locked(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a scan in progress to finish, since stopping_ is looked at only between scans.
  worker_.join();
}

void language_server::send(const json& message) { send_framed(framed(message)); }

void language_server::send_framed(const std::string& bytes) {
  // The first failure is kept and ends all output: a later success would otherwise reset
  // write_error_ to 0 and hide it from the caller.
  if (write_error_ != 0) return;
  write_error_ = write_(bytes);
}

// Takes lock_ itself, and the mutex is not recursive, so a caller must not hold it.
void language_server::tell(int type, const std::string& text) {
  log(text);
  const std::lock_guard<std::mutex> locked(lock_);
  send(notification("window/showMessage", {{"type", type}, {"message", "velmir-lsp: " + text}}));
}

void language_server::reject(const std::string& why) {
  log(why);
  const std::lock_guard<std::mutex> locked(lock_);
  // The id is null because the body that would have held it was not understood.
  send(error_reply(nullptr, error_code::parse_error, why));
}

// Checks the shape of the message before it dispatches: replies are ignored, a bad id or a missing
// method is answered at once, and only then does a handler run. Exceptions for bad parameters or
// lack of memory stop here, so the server can go on to the next message.
void language_server::handle(const std::string& body) {
  const json message = parse_body(body);
  if (message.is_discarded()) return reject("a message that is not JSON");
  const json& id = member(message, "id");
  const json& method = member(message, "method");
  // Presence alone decides: a message with "id": null still counts as a request and is answered
  // with that null.
  const bool is_request = message.is_object() && message.contains("id");
  // A reply to the server: it asks nothing, so there is nothing to match.
  if (is_request && !method.is_string() && (message.contains("result") || message.contains("error"))) return;
  // Only a flat id is echoed: copying a deeply nested one would exhaust the stack.
  if (is_request && !id.is_string() && !id.is_number() && !id.is_null()) {
    log("a request whose id is neither a number nor a string");
    const std::lock_guard<std::mutex> locked(lock_);
    return send(error_reply(nullptr, error_code::invalid_request, "a request whose id is neither a number nor a string"));
  }
  if (!method.is_string()) {
    log("a message without a method");
    const std::lock_guard<std::mutex> locked(lock_);
    return send(error_reply(is_request ? id : json(), error_code::invalid_request, "a message without a method"));
  }
  const std::string& name = method.get_ref<const std::string&>();
  const json& params = member(message, "params");
  try {
    if (is_request)
      handle_request(id, name, params);
    else
      handle_notification(name, params);
  } catch (const std::invalid_argument& error) {
    log(name + ": " + error.what());
    if (!is_request) return;
    const std::lock_guard<std::mutex> locked(lock_);
    send(error_reply(id, error_code::invalid_params, error.what()));
  } catch (const std::bad_alloc&) {
    // What was being changed stays as it was; a request still gets its answer.
    log(name + ": out of memory");
    if (!is_request) return;
    // Building this reply allocates too; if that also fails, the request stays unanswered but the
    // server keeps running.
    try {
      const std::lock_guard<std::mutex> locked(lock_);
      send(error_reply(id, error_code::internal_error, "out of memory"));
    } catch (const std::bad_alloc&) {
    }
  }
}

void language_server::handle_request(const json& id, const std::string& method, const json& params) {
  json reply;
  // Tested first, so that after shutdown even initialize is refused.
  if (shut_down_) {
    reply = error_reply(id, error_code::invalid_request, "the server was shut down");
  } else if (method == "initialize") {
    reply = initialized_ ? error_reply(id, error_code::invalid_request, "initialize came twice")
                         : result_reply(id, initialize(params));
  } else if (!initialized_) {
    reply = error_reply(id, error_code::server_not_initialized, "the server was not initialized");
  } else if (method == "textDocument/codeAction") {
    reply = result_reply(id, code_actions(params));
  } else if (method == "shutdown") {
    // From here on exit_status() is 0; an exit without a shutdown before it ends with 1.
    shut_down_ = true;
    reply = result_reply(id, nullptr);
  } else {
    reply = error_reply(id, error_code::method_not_found, "unknown method " + method);
  }
  // Locked only once the reply is built, because code_actions takes lock_ itself and would
  // deadlock under it.
  const std::lock_guard<std::mutex> locked(lock_);
  send(reply);
}

void language_server::handle_notification(const std::string& method, const json& params) {
  // Handled ahead of the state checks, so it works before initialize and after shutdown alike.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize and after shutdown a notification is dropped, and
  // one of "$/" may always be: there is nothing long-running to cancel.
  if (!initialized_ || shut_down_ || method.starts_with("$/")) return;
  if (method == "textDocument/didOpen") return did_open(params);
  if (method == "textDocument/didChange") return did_change(params);
  if (method == "textDocument/didSave") return rescan(string_member(member(params, "textDocument"), "uri"));
  if (method == "textDocument/didClose") return did_close(params);
  // The list of changed files is not read: a rule file may serve several documents, so all the
  // open ones are scanned again. Other notifications fall through without an answer.
  if (method == "workspace/didChangeWatchedFiles") return rescan_all();
}

// Throws on a bad option before initialized_ is set, so the client gets invalid_params and may
// send initialize again.
json language_server::initialize(const json& params) {
  const json& options = member(params, "initializationOptions");
  if (const json& rules = member(options, "rules"); !rules.is_null()) {
    if (!rules.is_string()) throw std::invalid_argument("initializationOptions.rules is not a path");
    configured_rules_ = rules.get<std::string>();
  }
  // Takes 0 to 60000: 0 scans without a quiet period, while -1, 1.5 and 60001 are refused.
  if (const json& debounce = member(options, "debounceMs"); !debounce.is_null()) {
    if (!debounce.is_number_unsigned() || debounce.get<std::uint64_t>() > static_cast<std::uint64_t>(longest_debounce.count()))
      throw std::invalid_argument("initializationOptions.debounceMs is not a count of milliseconds up to " +
                                  std::to_string(longest_debounce.count()));
    debounce_ = std::chrono::milliseconds(debounce.get<std::uint64_t>());
  }
  root_ = root_of(params);
  encoding_ = offers_utf8(params) ? position_encoding::utf8 : position_encoding::utf16;
  // The worker reads the encoding, root and rule path without a lock. That holds because they are
  // set before a document can be queued, and the queue is handed over under lock_.
  initialized_ = true;
  // A "change" of 2 asks for incremental edits, which did_change applies one after another to the
  // stored text.
  return {{"capabilities",
           {{"positionEncoding", encoding_ == position_encoding::utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
          {"serverInfo", {{"name", "velmir-lsp"}, {"version", VELMIR_VERSION}}}};
}

void language_server::did_open(const json& params) {
  const json& document = member(params, "textDocument");
  const std::string& uri = string_member(document, "uri");
  // Filled before the lock is taken, so a missing or mistyped member throws while documents_ is
  // still untouched.
  open_document opened;
  opened.text = std::make_shared<const std::string>(string_member(document, "text"));
  opened.version = integer_member(document, "version");
  opened.path = path_of_file_uri(uri);
  {
    const std::lock_guard<std::mutex> locked(lock_);
    // The counter is shared by all documents and never restarts. If a document opened as
    // generation 1 is closed during its scan and reopened as 2, the old result no longer matches
    // and publish drops it.
    opened.generation = ++generations_;
    // Opening the same URI again overwrites the entry along with its `queued` iterator, which
    // would strand the old place in queue_.
    if (const auto again = documents_.find(uri); again != documents_.end()) unschedule(again->second);
    open_document& added = documents_.insert_or_assign(uri, std::move(opened)).first->second;
    schedule(added, uri, clock::now());
  }
  wake_.notify_all();
}

// Copies and edits the text outside the lock, so the worker is not held up by a large document.
// The second look-up with at() relies on messages being handled one at a time: the worker never
// adds or removes documents.
void language_server::did_change(const json& params) {
  const json& document = member(params, "textDocument");
  const std::string& uri = string_member(document, "uri");
  const std::int64_t version = integer_member(document, "version");
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) throw std::invalid_argument("no array \"contentChanges\"");
  std::shared_ptr<const std::string> old_text;
  {
    const std::lock_guard<std::mutex> locked(lock_);
    const auto found = documents_.find(uri);
    if (found == documents_.end()) throw std::invalid_argument("a change of a document that is not open: " + uri);
    old_text = found->second.text;
  }
  // Applied to a copy, in order; a malformed change leaves the document as it was.
  std::string text = *old_text;
  for (const json& change : changes)
    if (const std::optional<std::string> wrong = apply_change(text, change, encoding_))
      throw std::invalid_argument(*wrong);
  {
    const std::lock_guard<std::mutex> locked(lock_);
    open_document& changed = documents_.at(uri);
    // A new string replaces the old one instead of being edited in place, because a snapshot may
    // still share the old one.
    changed.text = std::make_shared<const std::string>(std::move(text));
    changed.version = version;
    changed.generation = ++generations_;
    // Each change moves the due time: with a delay of 100 ms, changes at 0 and 60 ms lead to one
    // scan at 160 ms.
    schedule(changed, uri, clock::now() + debounce_);
  }
  wake_.notify_all();
}

// Works from the diagnostics the client sends back in the context, not from a new scan, so it need
// not wait for the worker.
json language_server::code_actions(const json& params) {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const json& context = member(params, "context");
  std::shared_ptr<const std::string> text;
  {
    const std::lock_guard<std::mutex> locked(lock_);
    const auto found = documents_.find(uri);
    if (found == documents_.end()) throw std::invalid_argument("code actions for a document that is not open: " + uri);
    text = found->second.text;
  }
  if (!asks_for_quick_fixes(context)) return json::array();
  return allow_actions(uri, *text, member(context, "diagnostics"), encoding_);
}

void language_server::did_close(const json& params) {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const std::lock_guard<std::mutex> locked(lock_);
  if (const auto found = documents_.find(uri); found != documents_.end()) {
    // Must come before the erase: next_due looks up each queued URI with at(), which throws if the
    // document is gone.
    unschedule(found->second);
    documents_.erase(found);
  }
  // Sent under the same lock as the erase, so a scan still running finds no document in publish
  // and cannot bring its diagnostics back after this empty list.
  send(notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}}));
}

void language_server::rescan(const std::string& uri) {
  {
    const std::lock_guard<std::mutex> locked(lock_);
    const auto found = documents_.find(uri);
    if (found == documents_.end()) return;
    // The text is the same, but a new generation makes publish drop a scan that began before the
    // save.
    found->second.generation = ++generations_;
    schedule(found->second, uri, clock::now());
  }
  wake_.notify_all();
}

void language_server::rescan_all() {
  // Comes before the scans are queued, so that each of them sees the raised count and loads its
  // rules again.
  rule_files_.forget_versions();
  {
    const std::lock_guard<std::mutex> locked(lock_);
    for (auto& [uri, document] : documents_) {
      document.generation = ++generations_;
      schedule(document, uri, clock::now());
    }
  }
  wake_.notify_all();
}

// Keeps at most one place in the queue per document by removing the earlier one first. Several
// documents may share a due time, which the multimap allows.
void language_server::schedule(open_document& document, const std::string& uri, clock::time_point due) {
  unschedule(document);
  // The iterator can be stored because adding or erasing other entries of a multimap leaves it
  // valid.
  document.queued = queue_.emplace(due, uri);
}

void language_server::unschedule(open_document& document) {
  if (document.queued) queue_.erase(*document.queued);
  // Cleared so that a second call does nothing instead of erasing through a dead iterator.
  document.queued.reset();
}

// Enters and returns with the lock held; the waits release it meanwhile. After each wake-up the
// loop starts over, since a wake-up may be spurious, or a stop or an earlier due time may have
// come. An empty result means the server is stopping.
std::optional<language_server::snapshot> language_server::next_due(std::unique_lock<std::mutex>& locked) {
  for (;;) {
    if (stopping_) return std::nullopt;
    if (queue_.empty()) {
      wake_.wait(locked);
      continue;
    }
    // A copy: the entry may go while the lock is not held.
    const clock::time_point due = queue_.begin()->first;
    if (due > clock::now()) {
      wake_.wait_until(locked, due);
      continue;
    }
    // Copied because unschedule erases the queue entry that holds this string.
    const std::string uri = queue_.begin()->second;
    open_document& first = documents_.at(uri);
    unschedule(first);
    return snapshot{uri, first.text, first.version, first.generation, first.path};
  }
}

void language_server::work() {
  std::unique_lock<std::mutex> locked(lock_);
  while (std::optional<snapshot> taken = next_due(locked)) {
    // Released for the whole scan, so messages are handled meanwhile; the snapshot shares the text
    // and needs nothing from documents_.
    locked.unlock();
    try {
      check(*taken);
    } catch (const std::bad_alloc&) {
      tell_out_of_memory(taken->uri);
    }
    locked.lock();
  }
}

void language_server::tell_out_of_memory(const std::string& uri) {
  // What the scan held is freed by now, so telling the client is likely to
  // fit; if not, standard error takes a line that needs no allocation.
  try {
    tell(message_error, "the scan of " + uri + " ran out of memory; its diagnostics were not brought up to date");
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "velmir-lsp: out of memory while checking %s\n", uri.c_str());
  }
}

// A configured path serves every document, also one without a file path; otherwise the search
// starts from the document's own folder.
std::optional<std::string> language_server::rule_path_for(const snapshot& taken) {
  if (configured_rules_) return resolve_rule_path(*configured_rules_, root_);
  if (taken.path) return find_rule_file(*taken.path);
  return std::nullopt;
}

void language_server::check(const snapshot& taken) {
  const std::optional<std::string> rule_path = rule_path_for(taken);
  if (!rule_path) {
    clear_diagnostics(taken);
    if (told_no_rules_) return;
    // One warning per session is enough, however many documents have no rules. Only the worker
    // touches this flag, so it needs no lock.
    told_no_rules_ = true;
    return tell(message_warning, "no rule file (initializationOptions.rules, VELMIR.INI or .velmir.ini) for " +
                                     taken.uri + ": nothing is checked");
  }
  const rule_files::lookup found = rule_files_.rules_of(*rule_path);
  // An error can come together with older rules that did load; the scan then goes on with those.
  if (found.error) tell(message_error, *found.error);
  if (!found.rules) return clear_diagnostics(taken);
  const document_scan scan = scan_document(*found.rules, report_name_of(taken.path.value_or(taken.uri)), *taken.text);
  // The hits found before memory ran out are still published below.
  if (scan.failed) tell(message_error, "the scan of " + taken.uri + " ran out of memory; its diagnostics are incomplete");
  publish(taken, diagnostics_json(*taken.text, scan, encoding_), !scan.hits.empty());
}

void language_server::clear_diagnostics(const snapshot& taken) {
  bool shown = false;
  {
    const std::lock_guard<std::mutex> locked(lock_);
    const auto now = documents_.find(taken.uri);
    // A document whose last publication was empty, or that had none, gets no further message.
    shown = now != documents_.end() && now->second.shows_diagnostics;
  }
  // Only the worker publishes, so nothing can show them again in between.
  if (shown) publish(taken, "[]", false);
}

// Joins the message as text: `diagnostics` must already be a complete JSON array, while the URI is
// escaped here.
void language_server::publish(const snapshot& taken, const std::string& diagnostics, bool any) {
  // Framed before the lock: the thread that reads messages must not wait for it.
  const std::string published = framed_body(
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)" + json_string(taken.uri) +
      R"(,"version":)" + std::to_string(taken.version) + R"(,"diagnostics":)" + diagnostics + "}}");
  const std::lock_guard<std::mutex> locked(lock_);
  // A newer text, or a close, since the snapshot: its own publication wins.
  const auto now = documents_.find(taken.uri);
  if (now == documents_.end() || now->second.generation != taken.generation) return;
  // Recorded under the same lock as the send, so clear_diagnostics sees what the client was last
  // sent.
  now->second.shows_diagnostics = any;
  send_framed(published);
}

}  // namespace velmir::lsp
