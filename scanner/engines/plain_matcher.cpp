/*
 * Walks the block line by line and needs no sorting: the nesting of line, entry and rising column
 * is already report order.
 */
#include "scanner/engines/plain_matcher.h"

#include "scanner/engines/letter_test.h"

namespace velmir {

counted_lines plain_matcher::scan(std::string_view block, hit_sink& sink) const {
  std::size_t line_index = 0;
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    std::string_view searched = line.substr(0, line.find('\0'));
    for (std::size_t entry = 0; entry < table_.size(); ++entry) {
      std::string_view name = table_[entry].name;
      std::size_t from = 0;
      for (std::size_t hit; (hit = searched.find(name, from)) != std::string_view::npos;
           from = hit + 1) {
        // For "aa" in "aaa", the hit at 0 moves from to 1, where the next hit is kept despite the
        // 'a' before it.
        bool after_letter = hit > from && is_ascii_letter(static_cast<unsigned char>(searched[hit - 1]));
        if (!after_letter && !sink.on_hit(line_index, entry, hit + 1)) return {};
      }
    }
    ++line_index;
    // Without the npos case, end + 1 would wrap to 0 and repeat the last line forever.
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
  }
  return {};
}

}  // namespace velmir
