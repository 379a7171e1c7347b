/*
 * Holds a hit back when an allow marker on its line or the line before covers it, and remembers
 * that marker's place. Once the file is done, and only if unused markers are to be reported, its
 * lines are read again and each marker whose place was not remembered gets a warning.
 */
#include "host/gate/allow_check.h"

#include "host/gate/hit_line_text.h"

namespace velmir::host {

result<bool> allow_check::holds_back(const gated_hit& hit) {
  const result<const hit_lines*> lines = hit.lines();
  if (!lines.ok()) return lines.error();
  if (lines.value() == nullptr) return false;
  const hit_lines& around = *lines.value();
  const allow_marker* marker = marker_holding_back(around.line.markers, around.before.markers, hit.message().whole());
  if (marker == nullptr) return false;
  // The marker is recorded under the line it stands on, not the line of the hit, because file_done
  // compares places as it reads the file.
  used_.emplace(marker->next_line ? around.before.number : around.line.number, marker->column);
  return true;
}

host_status allow_check::file_done(std::string_view path, std::string_view /*key*/) {
  // Emptied before any return: the places carry no path, so leftovers would make markers at the
  // same line and column of the next file look used.
  std::set<std::pair<std::int64_t, std::int64_t>> used = std::move(used_);
  used_.clear();
  if (!warn_unused_) return std::nullopt;
  source_line_reader reader;
  // A file the scanner could not read has been reported already.
  if (reader.open(std::string(path)) || !reader.is_regular()) return std::nullopt;
  std::string storage;
  std::string_view text;
  for (std::int64_t number = 1;; ++number) {
    const result<bool> read = reader.next(storage, text);
    if (!read.ok()) return read.error();
    if (!read.value()) return std::nullopt;
    for (const allow_marker& marker : allow_markers_in(text)) {
      if (used.contains({number, marker.column})) continue;
      const char* what = marker.malformed ? "malformed" : "unused";
      warn_unused_(std::string(path) + ":" + std::to_string(number) + ":" + std::to_string(marker.column) +
                   ": warning: " + what + " velmir: " + (marker.next_line ? "allow-next-line" : "allow"));
    }
  }
}

}  // namespace velmir::host
