// The identity hints (file_identity::hint) of the files a walk takes, as the
// listing or a look gave them for free: while no hint repeats, no file was
// reached twice, and no file needs a look of its own to tell.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace velmir::host {

class file_hints {
 public:
  void add(std::uint64_t hint) {
    if (!seen_.insert(hint).second) repeated_ = true;
  }
  // Whether two of the files may be one.
  bool repeated() const { return repeated_; }

 private:
  std::unordered_set<std::uint64_t> seen_;
  bool repeated_ = false;
};

}  // namespace velmir::host
