/*
 * Sorts exit statuses: 0 and 1 pass without a problem, any other carries one.
 */
#include "host/road/scanner_end.h"

#include <string>

namespace velmir::host {

scanner_end read_exit_status(int status) {
  if (status == 0 || status == 1) return {status, std::nullopt};
  return {status, host_error("the scanner ended with status " + std::to_string(status))};
}

}  // namespace velmir::host
