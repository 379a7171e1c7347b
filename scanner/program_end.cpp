#include "scanner/program_end.h"

#include <cstring>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

namespace velmir {
namespace {

void tell_stderr(std::string_view first, std::string_view second = {}) {
  const iovec parts[] = {
      {const_cast<char*>(first.data()), first.size()},
      {const_cast<char*>(second.data()), second.size()},
      {const_cast<char*>("\r\n"), 2},
  };
  // Nothing is left to report a failure of standard error to.
  [[maybe_unused]] const ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
}

}  // namespace

int end_as_program(const scan_result& result, int close_error) {
  if (result.outcome == scan_outcome::out_of_memory) {
    tell_stderr("Abnormal program termination");
    return exit_abnormal;
  }
  const int write_error = result.outcome == scan_outcome::completed ? close_error : result.write_error;
  if (write_error == 0) return result.exit_status;
  tell_stderr("velmir: cannot write to standard output: ", std::strerror(write_error));
  return exit_abnormal;
}

}  // namespace velmir
