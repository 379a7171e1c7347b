// The scan of one source: walks it in blocks of whole lines, hands each
// block to the matcher and the hits to the report line writer.
#pragma once

#include <cstddef>
#include <string_view>

#include "scanner/engines/engine_set.h"
#include "scanner/engines/matcher.h"
#include "scanner/input/line_blocks.h"
#include "scanner/input/text_file.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_line_writer.h"
#include "scanner/report/report_rules.h"

namespace velmir {

enum class scan_status { scanned, cannot_open, read_failed, write_failed };

inline constexpr std::size_t default_block_size = 1 << 20;

// The report names the file `report_name`.
scan_status scan_source_file(const char* path, const char* report_name, const engine_set& engines,
                             const report_rules& rules, output_stream& out, std::size_t block_size = default_block_size);

// The scan of a text file opened already, part of a source of
// `source_size` bytes, with `engine` (null when there is nothing to search
// for); its report line numbers count from `first_line`.
scan_status scan_text_file(text_file& file, const char* report_name, const matcher* engine,
                           const report_rules& rules, output_stream& out, std::size_t source_size,
                           std::size_t first_line = 1, std::size_t block_size = default_block_size);

// The walk of scan_source_file over blocks it has set up: each block to
// `engine` (null when there is nothing to search for), its hits to `writer`,
// which writes to `out`; stops once `out` has failed. `blocks` overlap their
// pieces of a long line by rules.longest_name(). The first block begins
// line `first_line`.
scan_status scan_blocks(line_blocks& blocks, const matcher* engine, report_line_writer& writer,
                        const report_rules& rules, const output_stream& out, std::size_t first_line = 1);

// The bytes of a source in memory, read as a text file is read; `name`
// stands for its path in the report.
scan_status scan_source_bytes(const char* name, std::string_view bytes, const engine_set& engines,
                              const report_rules& rules, output_stream& out);
// The same with `engine` (null when there is nothing to search for), its
// line numbers counted from `first_line`: of a part of a source too.
scan_status scan_source_bytes(const char* name, std::string_view bytes, const matcher* engine,
                              const report_rules& rules, output_stream& out, std::size_t first_line = 1);
// The same with bytes read in text mode already: without a byte 13 or 26.
scan_status scan_text_bytes(const char* name, std::string_view text, const matcher* engine, const report_rules& rules,
                            output_stream& out, std::size_t first_line = 1);

}  // namespace velmir
