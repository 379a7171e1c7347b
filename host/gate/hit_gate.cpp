/*
 * Runs a posted hit through the checks until one holds it back or fails; file_done must follow
 * each file, since it ends the reading of its lines and lets the next file report an error again.
 */
#include "host/gate/hit_gate.h"

namespace velmir::host {

bool hit_gate::passes(const posted_message& message, std::string_view key, std::vector<host_error>& errors) {
  if (message.type != posted_message::kind::hit) return true;
  const gated_hit hit(message, key, lines_);
  for (const std::unique_ptr<hit_check>& check : checks_) {
    const result<bool> held = check->holds_back(hit);
    if (!held.ok()) {
      // A failed check lets the hit through and skips the later checks, so an error shows a hit
      // rather than hiding it.
      if (!failed_in_file_) errors.push_back(held.error());
      failed_in_file_ = true;
      return true;
    }
    if (held.value()) {
      ++held_back_[static_cast<std::size_t>(check->reason())];
      return false;
    }
  }
  return true;
}

void hit_gate::file_done(std::string_view path, std::string_view key, std::vector<host_error>& errors) {
  for (const std::unique_ptr<hit_check>& check : checks_)
    if (host_status why = check->file_done(path, key)) errors.push_back(std::move(*why));
  lines_.close();
  failed_in_file_ = false;
}

}  // namespace velmir::host
