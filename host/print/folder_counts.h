// The hits of a run counted per file and per folder, for a report's tree.
// Paths are cut at "/" (and at "\" on Windows); the first name of an
// absolute path keeps its leading "/".
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace velmir::host {

struct folder_count {
  std::size_t hits = 0;  // in the folder and below it
  std::map<std::string, folder_count> folders;
  std::map<std::string, std::size_t> files;
};

class folder_counts {
 public:
  void add(std::string_view path, std::size_t hits);
  const folder_count& top() const { return top_; }

 private:
  folder_count top_;
};

}  // namespace velmir::host
