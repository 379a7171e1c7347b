/* A filter whose RUN has the scanners started and then ends the process
 * with status 0: the host must still clean up and not report success. */
#include <stdint.h>
#include <stdlib.h>

#include "filter/host_interface.h"

VELMIR_EXPORT int16_t VELMIR_CALL RUN(const filter_request* request) {
  const run_program_fn run_program = (run_program_fn)request->services[VELMIR_SLOT_RUN_PROGRAM];
  run_program(request->run_param1, request->run_param2, VELMIR_CAPTURE_PATH);
  exit(0);
}
