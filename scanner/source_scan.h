// The scan of one source file: walks it in blocks of whole lines, hands each
// block to the matcher and the hits to the report line writer.
#pragma once

#include <cstddef>

#include "scanner/report/output_stream.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

enum class scan_status { scanned, cannot_open, read_failed, write_failed };

inline constexpr std::size_t default_block_size = 1 << 20;

scan_status scan_source_file(const char* path, const rule_table& table, output_stream& out,
                             std::size_t block_size = default_block_size);

}  // namespace velmir
