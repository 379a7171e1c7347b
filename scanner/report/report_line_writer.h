// Writes one report line per hit: "=FILE~LINE~COLUMN~NAME,TEXT. Fix: FIX".
//
// scanner/report/ writes what the scan finds. The report line writer is the
// hit_sink the engines hand their hits to; it formats each hit's line into
// the output stream (output_stream.h), which buffers standard output, writes
// every line end as 13 10 and keeps the first write error for the driver.
#pragma once

#include <cstddef>
#include <string>

#include "scanner/engines/matcher.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_rules.h"

namespace velmir {

class report_line_writer final : public hit_sink {
 public:
  report_line_writer(const char* path, const report_rules& rules, output_stream& out);

  // Line number of the first line of the block being scanned, from 1.
  void set_first_line(std::size_t line_number) { first_line_ = line_number; }

  // False once the output has failed: nothing more can reach it.
  bool on_hit(std::size_t line, std::size_t entry, std::size_t column) override;

 private:
  output_stream& out_;
  const report_rules& rules_;
  std::string prefix_;  // "=FILE~"
  std::size_t first_line_ = 1;
};

}  // namespace velmir
