// Writes one report line per hit: "=FILE~LINE~COLUMN~NAME,TEXT. Fix: FIX".
//
// scanner/report/ writes what the scan finds. The report line writer is the
// hit_sink the engines hand their hits to; it formats each hit's line into
// the output stream (output_stream.h), which buffers standard output, writes
// every line end as 13 10 and keeps the first write error for the driver.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scanner/engines/matcher.h"
#include "scanner/report/output_stream.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

inline constexpr const char* fallback_fix = "Unknown";

class report_line_writer final : public hit_sink {
 public:
  report_line_writer(const char* path, const rule_table& table, output_stream& out);

  // Line number of the first line of the block being scanned, from 1.
  void set_first_line(std::size_t line_number) { first_line_ = line_number; }

  // False once the output has failed: nothing more can reach it.
  bool on_hit(std::size_t line, std::size_t entry, std::size_t column) override;

 private:
  const std::string& message_of(std::size_t entry);

  output_stream& out_;
  const rule_table& table_;
  std::string prefix_;                // "=FILE~"
  std::vector<std::string> messages_;  // per entry "~NAME,TEXT. Fix: FIX" and the line end, once used
  std::size_t first_line_ = 1;
};

}  // namespace velmir
