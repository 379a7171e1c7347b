/*
 * Runs an engine over one source and sends its hits to a report line writer. A file is walked in
 * blocks, and a line too long for one block comes in overlapping pieces whose hits pass through
 * long_line_hits first; bytes in memory are scanned as a single block. Line numbers carry on from
 * block to block, starting at the caller's first_line. With a null engine nothing is reported, and
 * a failed output ends the scan as write_failed.
 */
#include "scanner/source_scan.h"

#include <algorithm>
#include <string>

#include "scanner/input/line_blocks.h"
#include "scanner/input/text_file.h"
#include "scanner/report/long_line_hits.h"
#include "scanner/report/report_line_writer.h"

namespace velmir {

namespace {

// A small file needs no block larger than itself, and every fresh megabyte
// of block costs its page faults.
std::size_t block_size_for(std::size_t file_size, std::size_t block_size) {
  // A size of 0 leaves the block size as it is; a 100-byte file gets min(1048576, 101) = 101
  // bytes.
  return file_size > 0 ? std::min(block_size, file_size + 1) : block_size;
}

}  // namespace

scan_status scan_text_file(text_file& file, const char* report_name, const matcher* engine,
                           const report_rules& rules, output_stream& out, std::size_t source_size,
                           std::size_t first_line, std::size_t block_size) {
  report_line_writer writer(report_name, rules, out);
  // The overlap is the longest name, so a name cut by the end of one piece stands whole in the
  // next.
  line_blocks blocks(file, block_size_for(source_size, block_size), rules.longest_name());
  return scan_blocks(blocks, engine, writer, rules, out, first_line);
}

scan_status scan_source_file(const char* path, const char* report_name, const engine_set& engines,
                             const report_rules& rules, output_stream& out, std::size_t block_size) {
  auto file = text_file::open(path);
  if (!file) return scan_status::cannot_open;
  return scan_text_file(*file, report_name, engines.for_source(file->size_hint()), rules, out,
                        file->size_hint(), 1, block_size);
}

scan_status scan_blocks(line_blocks& blocks, const matcher* engine, report_line_writer& writer,
                        const report_rules& rules, const output_stream& out, std::size_t first_line) {
  long_line_hits pieces(rules.table(), writer);
  std::size_t next_line = first_line;
  std::string_view block;
  read_status status;
  while ((status = blocks.next(block)) == read_status::more) {
    counted_lines counted;
    if (engine) {
      writer.set_first_line(next_line);
      // Hits may go directly to the writer only when the block neither begins nor ends inside a
      // line.
      if (!blocks.first_line_continued() && !blocks.last_line_goes_on()) {
        counted = engine->scan(block, writer);
      } else {
        pieces.begin_block(blocks.repeated(), blocks.first_line_offset());
        counted = engine->scan(block, pieces);
        // The release waits for the piece that ends the long line.
        if (!blocks.last_line_goes_on() && !out.failed()) pieces.release();
      }
      if (out.failed()) return scan_status::write_failed;
    }
    next_line += count_lines(block, counted.offset, counted.newlines) - (blocks.last_line_goes_on() ? 1 : 0);
  }
  // After a read error, hits from the blocks before it stay in the output.
  return status == read_status::error ? scan_status::read_failed : scan_status::scanned;
}

// The bytes are in memory already, so they make one block; they are copied
// only when text mode changes them.
scan_status scan_source_bytes(const char* name, std::string_view bytes, const engine_set& engines,
                              const report_rules& rules, output_stream& out) {
  return scan_source_bytes(name, bytes, engines.for_source(bytes.size()), rules, out);
}

scan_status scan_source_bytes(const char* name, std::string_view bytes, const matcher* engine,
                              const report_rules& rules, output_stream& out, std::size_t first_line) {
  if (!engine) return scan_status::scanned;
  // Declared at this level because `text` may point into it until the scan returns.
  std::string changed;
  std::string_view text = bytes;
  if (text.find('\r') != std::string_view::npos || text.find('\x1a') != std::string_view::npos) {
    changed.assign(bytes);
    apply_text_mode(changed, 0);
    text = changed;
  }
  return scan_text_bytes(name, text, engine, rules, out, first_line);
}

scan_status scan_text_bytes(const char* name, std::string_view text, const matcher* engine, const report_rules& rules,
                            output_stream& out, std::size_t first_line) {
  if (!engine) return scan_status::scanned;
  report_line_writer writer(name, rules, out);
  writer.set_first_line(first_line);
  engine->scan(text, writer);
  return out.failed() ? scan_status::write_failed : scan_status::scanned;
}

}  // namespace velmir
