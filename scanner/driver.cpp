#include "scanner/driver.h"

#include <string>

#include "scanner/rules/rule_loader.h"
#include "scanner/rules/rule_table.h"
#include "scanner/source_scan.h"

namespace velmir {

int run_scanner(std::span<const char* const> args, output_stream& out) {
  rule_table table;
  table.reserve(rule_table_capacity);
  if (args.size() != 2) {
    out.write_text("Error in calling program!  Should be VELMIR c:...VELMIR.INI filename\n\n");
    return exit_usage_or_rules;
  }
  const char* rules_path = args[0];
  const char* source_path = args[1];
  load_status loaded = load_rule_file(rules_path, table);
  if (loaded != load_status::loaded) {
    if (loaded == load_status::table_full) out.write_text("Error.  Max Items for INI is 5000.\n");
    out.write_text(std::string("Error Loading VELMIR.INI. Tried ") + rules_path + ".\n");
    return exit_usage_or_rules;
  }
  switch (scan_source_file(source_path, table, out)) {
    case scan_status::scanned:
    case scan_status::write_failed:
      break;
    case scan_status::cannot_open:
      out.write_text("File not found!\n");
      [[fallthrough]];
    case scan_status::read_failed:
      out.write_text("Error processing the file!\n");
      break;
  }
  return exit_completed;
}

}  // namespace velmir
