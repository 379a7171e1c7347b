// The hash engine's filters: sets of keys of up to eight bytes that may
// answer yes wrongly, never no wrongly, each of 2^16 bits (8 KB, well inside
// the first-level cache) and one load a test. The coarse one, asked at every
// position that may begin a hit, keeps one bit a key for the cheapest test;
// a class's own, asked at the fewer positions that pass it, is a blocked
// Bloom filter, each key two bits of one 64-bit word: with 4,000 keys about
// one test in a hundred passes wrongly, against one in twenty for one bit.
#pragma once

#include <cstdint>
#include <vector>

namespace velmir {

// A hash whose every bit depends on every bit of the key: the product's
// high and low halves folded together.
inline std::uint64_t key_hash(std::uint64_t key) {
  const unsigned __int128 product = static_cast<unsigned __int128>(key) * 0x9E3779B97F4A7C15u;
  return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
}

// The filter of a class of names, by the key's hash (key_hash).
class key_filter {
 public:
  key_filter() : words_(std::size_t{1} << word_bits, 0) {}

  void add(std::uint64_t hash) { words_[word_of(hash)] |= bits_of(hash); }
  // Whether the key of `hash` may be in the set: 1 or 0, for use without a branch.
  std::uint64_t may_hold(std::uint64_t hash) const {
    const std::uint64_t word = words_[word_of(hash)];
    return (word >> (hash >> bit1_shift & 63)) & (word >> (hash >> bit2_shift & 63)) & 1;
  }

 private:
  static constexpr unsigned word_bits = 10;
  static constexpr unsigned bit1_shift = 64 - word_bits - 6;
  static constexpr unsigned bit2_shift = bit1_shift - 6;

  static std::uint64_t word_of(std::uint64_t hash) { return hash >> (64 - word_bits); }
  static std::uint64_t bits_of(std::uint64_t hash) {
    return std::uint64_t{1} << (hash >> bit1_shift & 63) | std::uint64_t{1} << (hash >> bit2_shift & 63);
  }

  std::vector<std::uint64_t> words_;
};

// The first, coarse look: the first bytes of the names, as far as
// `key_mask` selects them from an 8-byte load, one bit each.
class coarse_filter {
 public:
  explicit coarse_filter(std::uint64_t key_mask) : key_mask_(key_mask), words_(std::size_t{1} << 10, 0) {}

  void add(std::uint64_t word) {
    const std::uint64_t bit = bit_of(word);
    words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  // 1 or 0, for use without a branch.
  std::uint64_t may_hold(std::uint64_t word) const {
    const std::uint64_t bit = bit_of(word);
    return words_[bit / 64] >> (bit % 64) & 1;
  }

 private:
  std::uint64_t bit_of(std::uint64_t word) const { return ((word & key_mask_) * 0x9E3779B97F4A7C15u) >> 48; }

  std::uint64_t key_mask_;
  std::vector<std::uint64_t> words_;
};

}  // namespace velmir
