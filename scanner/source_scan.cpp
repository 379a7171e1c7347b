#include "scanner/source_scan.h"

#include <algorithm>

#include "scanner/engines/engine_choice.h"
#include "scanner/input/line_blocks.h"
#include "scanner/input/text_file.h"
#include "scanner/report/report_line_writer.h"

namespace velmir {

namespace {

// A small file needs no block larger than itself, and every fresh megabyte
// of block costs its page faults.
std::size_t block_size_for(std::size_t file_size, std::size_t block_size) {
  return file_size > 0 ? std::min(block_size, file_size + 1) : block_size;
}

}  // namespace

scan_status scan_source_file(const char* path, const rule_table& table, output_stream& out,
                             std::size_t block_size) {
  auto file = text_file::open(path);
  if (!file) return scan_status::cannot_open;
  std::unique_ptr<matcher> engine = choose_matcher(table, file->size_hint());
  report_line_writer writer(path, table, out);
  line_blocks blocks(*file, block_size_for(file->size_hint(), block_size));
  return scan_blocks(blocks, engine.get(), writer, out);
}

scan_status scan_blocks(line_blocks& blocks, matcher* engine, report_line_writer& writer, const output_stream& out) {
  std::size_t next_line = 1;
  std::string_view block;
  read_status status;
  while ((status = blocks.next(block)) == read_status::more) {
    if (engine) {
      writer.set_first_line(next_line);
      engine->scan(block, writer);
      if (out.failed()) return scan_status::write_failed;
    }
    next_line += count_lines(block);
  }
  return status == read_status::error ? scan_status::read_failed : scan_status::scanned;
}

}  // namespace velmir
