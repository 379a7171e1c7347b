// velmir RULES SOURCE: reports every place in SOURCE where a rule's name occurs.
#include <cstdio>

#include "scanner/driver.h"
#include "scanner/input/platform_io.h"
#include "scanner/program_end.h"
#include "scanner/report/output_sink.h"

// The file names come as the C runtime gives them: on Windows, in the
// active code page.
int main(int argc, char** argv) {
  velmir::platform_io::use_binary_standard_streams();
  velmir::descriptor_sink out(fileno(stdout));
  const velmir::scan_result result =
      velmir::run_scanner({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, out);
  // Standard output is closed only after a completed scan; its error shows there.
  const int close_error = result.outcome == velmir::scan_outcome::completed ? out.close() : 0;
  return velmir::end_as_program(result, close_error);
}
