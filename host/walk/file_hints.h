// The identity hints (file_identity::hint) of the files a walk takes, as the
// listing or a look gave them for free: while no hint repeats, no file was
// reached twice, and no file needs a look of its own to tell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmir::host {

class file_hints {
 public:
  void add(std::uint64_t hint) { hints_.push_back(hint); }
  void add(const std::vector<std::uint64_t>& hints) { hints_.insert(hints_.end(), hints.begin(), hints.end()); }

  // Whether two of the files may be one. Asked once, when all are in: one
  // sort costs less than a set's insertion of each.
  bool repeated() {
    std::sort(hints_.begin(), hints_.end());
    return std::adjacent_find(hints_.begin(), hints_.end()) != hints_.end();
  }

 private:
  std::vector<std::uint64_t> hints_;
};

}  // namespace velmir::host
