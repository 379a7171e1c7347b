// velmir RULES SOURCE: reports every place in SOURCE where a rule's name occurs.
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

#include "scanner/driver.h"
#include "scanner/report/output_stream.h"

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
  std::optional<velmir::output_stream> out;
  int status;
  try {
    out.emplace(STDOUT_FILENO);
    status = velmir::run_scanner({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, *out);
  } catch (const std::bad_alloc&) {
    // What was found before memory ran out is still worth having.
    if (out) out->flush();
    tell_stderr("Abnormal program termination");
    return velmir::exit_abnormal;
  }
  if (!out->flush() || !out->close()) {
    tell_stderr("velmir: cannot write to standard output: ", std::strerror(out->error()));
    return velmir::exit_abnormal;
  }
  return status;
}
