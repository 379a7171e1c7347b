/*
 * Copies a posted message's texts into the run's record, so that they outlive the caller's views.
 */
#include "host/services/file_run.h"

#include <utility>

namespace velmir::host {

void file_run::add(const posted_message& message, std::vector<host_error>& errors) {
  messages.push_back({std::move(errors), message.type, std::string(message.text), std::string(message.whole_text),
                      message.line, message.column});
  // A moved-from vector need not be empty.
  errors.clear();
  bytes += sizeof(recorded_message) + message.text.size() + message.whole_text.size();
}

}  // namespace velmir::host
