// host/error/: the one error type of the host, used by every stage below.
//
// An error of the host, in the words the user is shown. Errors are values:
// each step hands its own up to the caller that decides what the run does
// next, and report_error shows them all in the one same way.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velmir::host {

class host_error {
 public:
  explicit host_error(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }
  bool operator==(const host_error&) const = default;

 private:
  std::string message_;
};

// what, then the text of an error number: by default errno, why the last
// system call failed.
host_error errno_error(const std::string& what, int number = errno);

// The one place where the host's own errors reach the user: standard error.
void report_error(const host_error& error);
// Whether standard error is a terminal, where report_error escapes what
// would command it (terminal_text.h); told once at the start.
void report_errors_to_terminal(bool on_terminal);

// What a step that makes nothing gives back: no error when it went well.
using host_status = std::optional<host_error>;

// A value, or the error that kept it from being made.
template <typename value_type>
class result {
 public:
  result(value_type value) : outcome_(std::move(value)) {}
  result(host_error error) : outcome_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<value_type>(outcome_); }
  value_type& value() { return std::get<value_type>(outcome_); }
  const value_type& value() const { return std::get<value_type>(outcome_); }
  const host_error& error() const { return std::get<host_error>(outcome_); }

 private:
  std::variant<value_type, host_error> outcome_;
};

}  // namespace velmir::host
