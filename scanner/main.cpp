// velmir RULES SOURCE: reports every place in SOURCE where a rule's name occurs.
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "driver.h"
#include "output_stream.h"

namespace {

void tell_stderr(const std::string& line) {
  std::string bytes = velmir::with_dos_line_ends(line + "\n");
  // Nothing is left to report a failure of standard error to.
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  velmir::output_stream out(STDOUT_FILENO);
  int status;
  try {
    status = velmir::run_scanner({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, out);
  } catch (const std::bad_alloc&) {
    out.flush();
    tell_stderr("Abnormal program termination");
    return velmir::exit_abnormal;
  }
  if (!out.flush() || !out.close()) {
    tell_stderr(std::string("velmir: cannot write to standard output: ") + std::strerror(out.error()));
    return velmir::exit_abnormal;
  }
  return status;
}
