// The identity hints (file_identity::hint) of the files a walk takes, as the
// listing or a look gave them for free: while no hint repeats, no file was
// reached twice, and no file needs a look of its own to tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmir::host {

class file_hints {
 public:
  void add(std::uint64_t hint) { hints_.push_back(hint); }
  void add(const std::vector<std::uint64_t>& hints) { hints_.insert(hints_.end(), hints.begin(), hints.end()); }

  // Whether two of the files may be one. Asked once, when all are in: a
  // table open-addressed in one block costs a fraction of a sort or of a
  // set's node for each hint, in the serial part of a walk.
  bool repeated() const {
    std::size_t size = 16;
    while (size < 2 * hints_.size()) size *= 2;
    std::vector<std::uint64_t> slots(size);  // 0: free; a hint of 0 is kept apart
    bool zero = false;
    for (const std::uint64_t hint : hints_) {
      if (hint == 0) {
        if (zero) return true;
        zero = true;
        continue;
      }
      std::size_t at = static_cast<std::size_t>((hint * 0x9e3779b97f4a7c15u) >> 32) & (size - 1);
      for (; slots[at] != 0; at = (at + 1) & (size - 1))
        if (slots[at] == hint) return true;
      slots[at] = hint;
    }
    return false;
  }

 private:
  std::vector<std::uint64_t> hints_;
};

}  // namespace velmir::host
