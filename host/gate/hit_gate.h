// host/gate/: the fourth stage, which decides which posted hits count:
// allow comments, the baseline, the --diff lines, and the run's summary.
//
// Between the filter posting a hit and the printer writing it: a chain of
// checks, each of which may hold the hit back. A held-back hit is neither
// printed nor counted for the exit status. Plain texts always pass.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "host/gate/hit_line_text.h"
#include "host/error/host_error.h"
#include "host/services/posted_message.h"

namespace velmir::host {

// Why a hit was held back; the summary counts each apart, but for the
// marker's own names, which are no hits at all.
enum class hold_reason { suppression, baseline, diff, marker_name };
inline constexpr std::size_t hold_reasons = 4;

// A hit as the checks see it: the message, its file's key, its rule name,
// and its source lines, read only when a check asks for them.
class gated_hit {
 public:
  gated_hit(const posted_message& message, std::string_view key, hit_line_text& lines)
      : message_(message), key_(key), lines_(lines) {}
  const posted_message& message() const { return message_; }
  // The file's path relative to the top of its work tree (or the current
  // folder), "/" between names: the same however the file was named.
  std::string_view key() const { return key_; }
  // The whole message's text before the first ",".
  std::string_view rule() const { return message_.whole().substr(0, message_.whole().find(',')); }
  result<const hit_lines*> lines() const { return lines_.at(message_.file, message_.line); }

 private:
  const posted_message& message_;
  std::string_view key_;
  hit_line_text& lines_;
};

class hit_check {
 public:
  virtual ~hit_check() = default;
  virtual hold_reason reason() const = 0;
  // Whether to hold the hit back; an error lets it pass.
  virtual result<bool> holds_back(const gated_hit& hit) = 0;
  // The run of the file at path, of this key, is over.
  virtual host_status file_done(std::string_view path, std::string_view key) {
    (void)path;
    (void)key;
    return std::nullopt;
  }
};

class hit_gate {
 public:
  // hash_lines: whether a check matches the hashes of the hits' lines.
  explicit hit_gate(bool hash_lines) : lines_(hash_lines) {}
  // Checks run in the order they are added; the first that holds a hit
  // back has it.
  void add(std::unique_ptr<hit_check> check) { checks_.push_back(std::move(check)); }
  // Whether message, of the file of key, goes on to the printer; errors
  // gets what went wrong, once per file.
  bool passes(const posted_message& message, std::string_view key, std::vector<host_error>& errors);
  void file_done(std::string_view path, std::string_view key, std::vector<host_error>& errors);
  // The next file is known to hold no marker (see scan_road::holds_no_marker).
  void expect_marker_free() { lines_.expect_marker_free(); }
  std::size_t held_back(hold_reason reason) const { return held_back_[static_cast<std::size_t>(reason)]; }

 private:
  std::vector<std::unique_ptr<hit_check>> checks_;
  std::array<std::size_t, hold_reasons> held_back_{};
  hit_line_text lines_;
  bool failed_in_file_ = false;  // an error of this file was reported
};

}  // namespace velmir::host
