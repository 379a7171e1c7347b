// The lines added or changed since a revision, file by file: the gate of
// --diff, which lets through only the hits on such lines.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmir::host {

class changed_lines {
 public:
  // path: relative to the top of the work tree, "/" between names.
  void add_whole_file(std::string path);
  void add_lines(const std::string& path, std::int64_t first, std::int64_t count);

  // Whether line (from 1) of path is new since the revision.
  bool is_new(std::string_view path, std::int64_t line) const;

 private:
  struct line_range {
    std::int64_t first, last;
  };
  std::map<std::string, std::vector<line_range>, std::less<>> ranges_;  // each sorted by first
  std::set<std::string, std::less<>> whole_files_;
};

}  // namespace velmir::host
