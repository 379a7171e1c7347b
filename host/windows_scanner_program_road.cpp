/*
 * Stands in for the external scanner road on Windows by refusing it: the checks answer with one
 * shared error, and no road is made.
 */
#include "host/rule_check.h"
#include "host/scanner_program_road.h"

namespace velmir::host {
namespace {

const char* const not_built = "--scanner is not built on Windows: velmir-host scans with its own scanner";

}  // namespace

host_status scanner_program_problem(const std::string&) { return host_error(not_built); }

// Never reached: scanner_program_problem stops the run first.
std::vector<host_error> check_rule_file(const std::string&, const std::string&) { return {host_error(not_built)}; }

// Null is no usable road, so callers must heed the error from scanner_program_problem before
// asking for one.
std::unique_ptr<scan_road> make_scanner_program_road(const std::string&, const std::string&,
                                                     const std::vector<std::string>&, std::string, std::string,
                                                     int) {
  return nullptr;
}

}  // namespace velmir::host
