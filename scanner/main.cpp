// velmir RULES SOURCE: reports every place in SOURCE where a rule's name occurs.
#include <unistd.h>

#include "scanner/driver.h"
#include "scanner/program_end.h"
#include "scanner/report/output_sink.h"

int main(int argc, char** argv) {
  velmir::descriptor_sink out(STDOUT_FILENO);
  const velmir::scan_result result =
      velmir::run_scanner({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, out);
  // Standard output is closed only after a completed scan; its error shows there.
  const int close_error = result.outcome == velmir::scan_outcome::completed ? out.close() : 0;
  return velmir::end_as_program(result, close_error);
}
