// The scan of one large source by several threads: it is cut into pieces
// of whole lines (piece_bounds.h), each scanned on its own from its true
// first line number, and their report bytes go out in order
// (piece_queue.h), the same bytes as the scan by one thread.
#pragma once

#include "scanner/engines/engine_set.h"
#include "scanner/engines/matcher.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_rules.h"
#include "scanner/rule_run.h"
#include "scanner/source_scan.h"

namespace velmir {

// A file, an opened file or bytes in memory, by as many threads as
// `options` allows once it is large enough. The pieces of an opened
// regular file are read by position from its start, so its bytes read
// already must be its first. Throws
// std::bad_alloc, after the bytes found before, when memory runs out.
scan_status scan_split(const source& from, const engine_set& engines, const report_rules& rules, output_stream& out,
                       const scan_options& options);

// The same with `engine` (null when there is nothing to search for)
// whatever the source's size.
scan_status scan_split(const source& from, const matcher* engine, const report_rules& rules, output_stream& out,
                       const scan_options& options);

}  // namespace velmir
