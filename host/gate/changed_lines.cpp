#include "host/gate/changed_lines.h"

#include <algorithm>

namespace velmir::host {

void changed_lines::add_whole_file(std::string path) { whole_files_.insert(std::move(path)); }

void changed_lines::add_lines(const std::string& path, std::int64_t first, std::int64_t count) {
  if (count <= 0) return;
  std::vector<line_range>& ranges = ranges_[path];
  const line_range added{first, first + count - 1};
  // A diff adds its lines one by one, in order: a run of them is one range.
  if (!ranges.empty() && ranges.back().last + 1 == added.first) {
    ranges.back().last = added.last;
    return;
  }
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), added.first,
                                      [](std::int64_t line, const line_range& range) { return line < range.first; });
  ranges.insert(after, added);
}

bool changed_lines::is_new(std::string_view path, std::int64_t line) const {
  if (whole_files_.find(path) != whole_files_.end()) return true;
  const auto file = ranges_.find(path);
  if (file == ranges_.end()) return false;
  const std::vector<line_range>& ranges = file->second;
  // The last range that begins at or before line; a diff's ranges do not overlap.
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), line,
                                      [](std::int64_t wanted, const line_range& range) { return wanted < range.first; });
  return after != ranges.begin() && std::prev(after)->last >= line;
}

}  // namespace velmir::host
