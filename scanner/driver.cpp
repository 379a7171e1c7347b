/*
 * Checks the argument count, then loads the rules from args[0] and scans the file args[1] with
 * them, returning that scan's result.
 */
#include "scanner/driver.h"

namespace velmir {

scan_result run_scanner(std::span<const char* const> args, output_sink& out) {
  if (args.size() != 2) {
    return scan_result::after_write(
        out.write("Error in calling program!  Should be VELMIR c:...VELMIR.INI filename\r\n\r\n"),
        exit_usage_or_rules);
  }
  return rule_run::load(args[0]).scan(source::file(args[1]), out);
}

}  // namespace velmir
