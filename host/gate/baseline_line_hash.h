// The hash by which a baseline knows a source line: 64-bit FNV-1a of the
// line's bytes with every blank and tab left out, so that re-indenting a
// line keeps its hash. Fed in pieces, it gives what one call would give.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmir::host {

class baseline_line_hash {
 public:
  void add(std::string_view bytes) {
    for (const char byte : bytes) {
      if (byte == ' ' || byte == '\t') continue;
      value_ = (value_ ^ static_cast<unsigned char>(byte)) * prime;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  static constexpr std::uint64_t offset_basis = 14695981039346656037ull;
  static constexpr std::uint64_t prime = 1099511628211ull;
  std::uint64_t value_ = offset_basis;
};

inline std::uint64_t hash_of_line(std::string_view text) {
  baseline_line_hash hash;
  hash.add(text);
  return hash.value();
}

}  // namespace velmir::host
