// The server: messages are handled on the caller's thread, which only
// records what changed and answers; one worker thread scans the documents
// that changed, after a quiet period, and publishes their diagnostics.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "lsp/json_rpc.h"
#include "lsp/rule_files.h"
#include "lsp/text_positions.h"

namespace velmir::lsp {

// How long a document must stay unchanged before it is scanned;
// initializationOptions.debounceMs sets another.
inline constexpr std::chrono::milliseconds default_debounce{100};

class language_server {
 public:
  // `write` takes one framed message and returns 0 or the errno value of
  // a failed write. It is called from both threads, never at once.
  using writer = std::function<int(std::string_view)>;

  explicit language_server(writer write);
  ~language_server();
  language_server(const language_server&) = delete;
  language_server& operator=(const language_server&) = delete;

  // One message's body.
  void handle(const std::string& body);
  // A message whose body cannot be taken: answered with a parse error.
  void reject(const std::string& why);

  // `exit` came: the server is to end with exit_status().
  bool exited() const { return exited_; }
  int exit_status() const { return shut_down_ ? 0 : 1; }
  // The errno value of the first write that failed, or 0. Never waits for
  // a write in progress.
  int write_error() const { return write_error_.load(); }

 private:
  using clock = std::chrono::steady_clock;
  // The documents waiting to be scanned, by when: the soonest first.
  using due_queue = std::multimap<clock::time_point, std::string>;

  struct open_document {
    std::shared_ptr<const std::string> text;
    std::int64_t version = 0;
    std::uint64_t generation = 0;  // of the server's changes: the newest text wins
    std::optional<due_queue::iterator> queued;  // its place in queue_ while it waits
    std::optional<std::string> path;  // for file: URIs
    bool shows_diagnostics = false;   // its last publication held some
  };
  struct snapshot {
    std::string uri;
    std::shared_ptr<const std::string> text;
    std::int64_t version;
    std::uint64_t generation;
    std::optional<std::string> path;
  };

  void handle_request(const json& id, const std::string& method, const json& params);
  void handle_notification(const std::string& method, const json& params);
  json initialize(const json& params);
  void did_open(const json& params);
  void did_change(const json& params);
  void did_close(const json& params);
  json code_actions(const json& params);
  void rescan_all();
  void rescan(const std::string& uri);

  void send(const json& message);               // under lock_
  void send_framed(const std::string& bytes);  // under lock_
  void tell(int type, const std::string& text);  // on standard error and as window/showMessage
  void tell_out_of_memory(const std::string& uri);  // of a scan that ended for want of memory
  void work();
  void schedule(open_document& document, const std::string& uri, clock::time_point due);  // under lock_
  void unschedule(open_document& document);                                              // under lock_
  std::optional<snapshot> next_due(std::unique_lock<std::mutex>& locked);                // under lock_
  void check(const snapshot& taken);  // takes lock_ to publish
  void publish(const snapshot& taken, const std::string& diagnostics, bool any);  // takes lock_
  void clear_diagnostics(const snapshot& taken);  // of rules that are gone; takes lock_
  std::optional<std::string> rule_path_for(const snapshot& taken);

  writer write_;
  std::atomic<int> write_error_{0};  // set under lock_
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  // Fixed by initialize, before any document.
  position_encoding encoding_ = position_encoding::utf16;
  std::chrono::milliseconds debounce_ = default_debounce;
  std::optional<std::string> configured_rules_;
  std::optional<std::string> root_;

  rule_files rule_files_;     // the worker's
  bool told_no_rules_ = false;  // the worker's

  std::mutex lock_;
  std::condition_variable wake_;
  std::map<std::string, open_document> documents_;
  due_queue queue_;
  std::uint64_t generations_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velmir::lsp
