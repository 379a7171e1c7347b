// Host errors in the tests: shown by their message when a check fails, and
// their messages, to compare with the texts the user is shown.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/error/host_error.h"

// Beside host_error, where the test framework's printing looks for it.
namespace velmir::host {

inline void PrintTo(const host_error& error, std::ostream* out) { *out << '"' << error.message() << '"'; }

}  // namespace velmir::host

namespace velmir::test {

inline std::vector<std::string> messages_of(const std::vector<host::host_error>& errors) {
  std::vector<std::string> messages;
  for (const host::host_error& error : errors) messages.push_back(error.message());
  return messages;
}

}  // namespace velmir::test
