// Where the scanner's lines and columns lie in the document. The scanner
// reads text mode (scanner/input/text_file.cpp): it drops every byte 13 and
// ends the text at the first byte 26, so its lines are the document's LF
// lines and its columns skip the CRs before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmir::lsp {

class scanner_positions {
 public:
  // The document must outlive this.
  explicit scanner_positions(std::string_view document);

  // The document offset of the scanner's line and column (both from 1),
  // clamped to the end of that line.
  std::size_t offset_of(std::int64_t line, std::int64_t column) const;

  // The offset `count` bytes of the scanner's text after `offset`: the CRs
  // on the way are passed over. Clamped to the end of the line.
  std::size_t advance(std::size_t offset, std::size_t count) const;

  // The scanner's line (from 1) that holds the document offset, or 0 for
  // one past the text's end (after a byte 26).
  std::int64_t line_at(std::size_t offset) const;

  // The document's bytes of the scanner's line, without its LF; empty past
  // the last line.
  std::string_view line_bytes(std::int64_t line) const;

  // The line's text as velmir-host reads it back to look for suppression
  // markers (host/hit_line_text.h): its CRs dropped, ended at its first
  // byte 0.
  std::string line_text(std::int64_t line) const;

 private:
  std::size_t line_end_after(std::size_t offset) const;

  std::string_view document_;
  std::size_t text_end_;                  // the first byte 26, or the document's end
  std::vector<std::size_t> line_starts_;  // of the scanner's lines
  std::vector<std::size_t> crs_;          // offsets of the byte 13s before text_end_
};

}  // namespace velmir::lsp
