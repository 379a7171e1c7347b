#include "host/in_process_end.h"

#include <cstring>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

namespace velmir::host {
namespace {

// Without allocating, since memory may have run out; a failure of standard
// error has nowhere to be told, as in velmir itself.
void tell_stderr(std::string_view first, std::string_view second = {}) {
  const iovec parts[] = {
      {const_cast<char*>(first.data()), first.size()},
      {const_cast<char*>(second.data()), second.size()},
      {const_cast<char*>("\r\n"), 2},
  };
  [[maybe_unused]] const ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
}

int exit_status_of(const in_process_scan& scan) {
  const velmir::scan_result& result = scan.result;
  if (result.outcome == velmir::scan_outcome::out_of_memory || scan.capture_out_of_memory) {
    tell_stderr("Abnormal program termination");
    return velmir::exit_abnormal;
  }
  const int write_error =
      result.outcome == velmir::scan_outcome::completed ? scan.close_error : result.write_error;
  if (write_error == 0) return result.exit_status;
  tell_stderr("velmir: cannot write to standard output: ", std::strerror(write_error));
  return velmir::exit_abnormal;
}

}  // namespace

scanner_end end_of(const in_process_scan& scan) { return read_exit_status(exit_status_of(scan)); }

}  // namespace velmir::host
