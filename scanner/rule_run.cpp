/*
 * Loads the rules once and runs each scan against them, turning its ending into an exit status and
 * an outcome. A load that fails leaves its message or an out-of-memory flag in the run instead of
 * throwing, and scan looks at these first. Otherwise a scan writes through a buffered stream of
 * its own over the caller's sink, so what scans of one run share is the loaded rules.
 */
#include "scanner/rule_run.h"

#include <new>
#include <utility>

#include "scanner/engines/engine_set.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_rules.h"
#include "scanner/rules/rule_loader.h"
#include "scanner/rules/rule_table.h"
#include "scanner/source_scan.h"
#include "scanner/split/split_scan.h"

namespace velmir {

// Whatever every scan needs of the rules is set up here, once per run.
struct rule_run::loaded_rules {
  explicit loaded_rules(rule_table loaded) : table(std::move(loaded)), engines(table), report(table) {}

  // Must stay the first member: engines and report are built from it, and report keeps a reference
  // to it. Moving a rule_run moves only the pointer to this struct, so the reference holds.
  rule_table table;
  engine_set engines;
  report_rules report;
};

rule_run rule_run::load(const char* rules_path) {
  rule_run run;
  try {
    rule_table table;
    table.reserve(rule_table_capacity);
    const load_status status = load_rule_file(rules_path, table);
    if (status == load_status::loaded) {
      run.rules_ = std::make_unique<loaded_rules>(std::move(table));
      return run;
    }
    std::string message;
    if (status == load_status::table_full) message = "Error.  Max Items for INI is 5000.\n";
    message.append("Error Loading VELMIR.INI. Tried ").append(rules_path).append(".\n");
    run.load_error_ = with_dos_line_ends(message);
  } catch (const std::bad_alloc&) {
    run.out_of_memory_ = true;
  }
  return run;
}

// Defaulted here, where loaded_rules is complete, as its unique_ptr needs for deleting it.
rule_run::rule_run(rule_run&&) noexcept = default;
rule_run& rule_run::operator=(rule_run&&) noexcept = default;
rule_run::~rule_run() = default;

void rule_run::expect_bytes(std::size_t bytes) const {
  if (rules_) rules_->engines.expect_bytes(bytes);
}

scan_result rule_run::scan(const source& from, output_sink& sink, const scan_options& options) const {
  if (out_of_memory_) return {exit_abnormal, scan_outcome::out_of_memory, 0};
  if (!rules_) return scan_result::after_write(sink.write(load_error_), exit_usage_or_rules);
  std::optional<output_stream> out;
  try {
    out.emplace(sink);
    switch (scan_split(from, rules_->engines, rules_->report, *out, options)) {
      case scan_status::scanned:
      case scan_status::write_failed:
        break;
      case scan_status::cannot_open:
        // A file that cannot be opened gets both lines, one that fails while being read only the
        // second.
        out->write_text("File not found!\n");
        [[fallthrough]];
      case scan_status::read_failed:
        out->write_text("Error processing the file!\n");
        break;
    }
  } catch (const std::bad_alloc&) {
    // What was found before memory ran out is still worth having.
    if (out) out->flush();
    return {exit_abnormal, scan_outcome::out_of_memory, 0};
  }
  // A failed open or read still ends as exit_completed; a failed write gives exit_abnormal.
  return scan_result::after_write(out->flush() ? 0 : out->error(), exit_completed);
}

}  // namespace velmir
