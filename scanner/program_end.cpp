/*
 * Turns a scan's result into the process exit status, with one line on standard error when memory
 * ran out or the output failed.
 */
#include "scanner/program_end.h"

#include <cstring>
#include <string_view>

#include "scanner/input/platform_io.h"

namespace velmir {
namespace {

void tell_stderr(std::string_view first, std::string_view second = {}) {
  platform_io::tell_stderr(first, second, "\r\n");
}

}  // namespace

int end_as_program(const scan_result& result, int close_error) {
  if (result.outcome == scan_outcome::out_of_memory) {
    tell_stderr("Abnormal program termination");
    return exit_abnormal;
  }
  // A completed scan carries no write error of its own, so only the close can still have failed.
  const int write_error = result.outcome == scan_outcome::completed ? close_error : result.write_error;
  if (write_error == 0) return result.exit_status;
  tell_stderr("velmir: cannot write to standard output: ", std::strerror(write_error));
  return exit_abnormal;
}

}  // namespace velmir
