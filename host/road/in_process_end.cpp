/*
 * Turns a finished scan into an exit status and its problem.
 */
#include "host/road/in_process_end.h"

#include "scanner/program_end.h"

namespace velmir::host {

scanner_end end_of(const in_process_scan& scan) {
  velmir::scan_result result = scan.result;
  // Overrides even a completed outcome: the capture lacks output.
  if (scan.capture_out_of_memory) result.outcome = velmir::scan_outcome::out_of_memory;
  return read_exit_status(velmir::end_as_program(result, scan.close_error));
}

}  // namespace velmir::host
