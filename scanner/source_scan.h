// The scan of one source: walks it in blocks of whole lines, hands each
// block to the matcher and the hits to the report writer.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine_set.h"
#include "output_stream.h"

namespace velmir {

enum class scan_status { scanned, cannot_open, read_failed, write_failed };

inline constexpr std::size_t default_block_size = 1 << 20;

scan_status scan_source_file(const char* path, const engine_set& engines, output_stream& out,
                             std::size_t block_size = default_block_size);

// The bytes of a source in memory, read as a text file is read; `name`
// stands for its path in the report.
scan_status scan_source_bytes(const char* name, std::string_view bytes, const engine_set& engines,
                              output_stream& out);

}  // namespace velmir
