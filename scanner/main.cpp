// velmir RULES SOURCE: reports every place in SOURCE where a rule's name occurs.
#include <cstring>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

#include "scanner/driver.h"
#include "scanner/report/output_sink.h"

namespace {

// Writes one line to standard error without allocating, since memory may
// have run out.
void tell_stderr(std::string_view first, std::string_view second = {}) {
  const iovec parts[] = {
      {const_cast<char*>(first.data()), first.size()},
      {const_cast<char*>(second.data()), second.size()},
      {const_cast<char*>("\r\n"), 2},
  };
  // Nothing is left to report a failure of standard error to.
  [[maybe_unused]] ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
}

}  // namespace

int main(int argc, char** argv) {
  velmir::descriptor_sink out(STDOUT_FILENO);
  const velmir::scan_result result =
      velmir::run_scanner({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, out);
  if (result.outcome == velmir::scan_outcome::out_of_memory) {
    tell_stderr("Abnormal program termination");
    return velmir::exit_abnormal;
  }
  const int write_error = result.outcome == velmir::scan_outcome::completed ? out.close() : result.write_error;
  if (write_error == 0) return result.exit_status;
  tell_stderr("velmir: cannot write to standard output: ", std::strerror(write_error));
  return velmir::exit_abnormal;
}
