/*
 * Sends the host's errors to standard error under one fixed prefix. Control bytes are escaped only
 * after report_errors_to_terminal has been called with true; until then a message goes out
 * unchanged.
 */
#include "host/error/host_error.h"

#include <cstdio>
#include <cstring>

#include "host/error/terminal_text.h"

namespace velmir::host {

namespace {
bool errors_to_terminal = false;
}  // namespace

void report_errors_to_terminal(bool on_terminal) { errors_to_terminal = on_terminal; }

void report_error(const host_error& error) {
  std::fprintf(stderr, "velmir-host: %s\n", shown(error.message(), errors_to_terminal).c_str());
}

host_error errno_error(const std::string& what, int number) {
  return host_error(what + ": " + std::strerror(number));
}

}  // namespace velmir::host
