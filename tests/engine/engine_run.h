// Runs one engine over a source file the way the scan does (text mode,
// blocks of whole lines, the report writer) and gives back the bytes it
// would write. The differential tests compare engines with it; a fuzz
// target can do the same.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "line_blocks.h"
#include "matcher.h"
#include "output_stream.h"
#include "report_writer.h"
#include "rule_table.h"
#include "text_file.h"

namespace velmir::testing {

// The report bytes of `engine` (none when it is null) for the source file at
// `path`, read in blocks of about `block_size` bytes; empty when the file
// cannot be read.
inline std::string report_of(const matcher* engine, const rule_table& table, const std::string& path,
                             std::size_t block_size) {
  auto file = text_file::open(path.c_str());
  std::unique_ptr<FILE, int (*)(FILE*)> captured(::tmpfile(), ::fclose);
  if (!file || !captured) return {};
  int fd = ::fileno(captured.get());
  {
    descriptor_sink sink(fd);
    output_stream out(sink, 1 << 16);
    report_writer writer(path.c_str(), table, out);
    line_blocks blocks(*file, block_size);
    std::size_t next_line = 1;
    std::string_view block;
    while (blocks.next(block) == read_status::more) {
      if (engine) {
        writer.set_first_line(next_line);
        engine->scan(block, writer);
      }
      next_line += count_lines(block);
    }
    if (!out.flush()) return {};
  }
  std::string bytes;
  char chunk[1 << 16];
  ssize_t got;
  for (off_t at = 0; (got = ::pread(fd, chunk, sizeof chunk, at)) > 0; at += got) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace velmir::testing
