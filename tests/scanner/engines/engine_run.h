// Runs one engine over a source file through the scan's own walk
// (scan_blocks: text mode, blocks of whole lines, the report line writer)
// and gives back the bytes it would write. The differential tests compare
// engines with it; a fuzz target can do the same.
#pragma once

#include <stdio.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "scanner/engines/matcher.h"
#include "scanner/input/line_blocks.h"
#include "scanner/input/text_file.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_line_writer.h"
#include "scanner/report/report_rules.h"
#include "scanner/rules/rule_table.h"
#include "scanner/source_scan.h"

namespace velmir::test {

// A file for the report of the source at `path`, gone once it is closed.
inline FILE* report_file([[maybe_unused]] const std::string& path) {
#ifdef _WIN32
  // Windows' tmpfile() names its files by a count that each process starts
  // afresh, so test programs running side by side would share one; "D"
  // deletes the file on its close.
  return std::fopen((path + ".report").c_str(), "w+bD");
#else
  return ::tmpfile();
#endif
}

// The report bytes of `engine` (none when it is null) for the source file at
// `path`, read in blocks of about `block_size` bytes; empty when the file
// cannot be read.
inline std::string report_of(const matcher* engine, const rule_table& table, const std::string& path,
                             std::size_t block_size) {
  auto file = text_file::open(path.c_str());
  std::unique_ptr<FILE, int (*)(FILE*)> captured(report_file(path), ::fclose);
  if (!file || !captured) return {};
  int fd = ::fileno(captured.get());
  {
    descriptor_sink sink(fd);
    output_stream out(sink, 1 << 16);
    const report_rules rules(table);
    report_line_writer writer(path.c_str(), rules, out);
    line_blocks blocks(*file, block_size, rules.longest_name());
    if (scan_blocks(blocks, engine, writer, rules, out) != scan_status::scanned || !out.flush()) return {};
  }
  // The writes went past the stream's buffer, straight to its descriptor.
  std::rewind(captured.get());
  std::string bytes;
  char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, captured.get())) > 0;) bytes.append(chunk, got);
  return std::ferror(captured.get()) ? std::string() : bytes;
}

}  // namespace velmir::test
