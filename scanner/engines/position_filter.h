// Which positions of a text may begin a hit that the letter test keeps,
// sixteen bytes at a time: those behind a byte that is no letter (or a
// letter that some name is made of) and holding a byte of the names' first
// bytes, given as a few ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scanner/engines/letter_test.h"
#include "scanner/input/byte_vector.h"

namespace velmir {

// Each range of the first-byte cover costs a few instructions per 16 bytes.
inline constexpr std::size_t max_cover_ranges = 3;

class position_filter {
 public:
  // letters_hits_may_follow: the letters behind which a hit may be kept;
  // cover: each range as its first byte and its width less one.
  position_filter(std::span<const unsigned char> letters_hits_may_follow,
                  std::span<const std::pair<unsigned char, unsigned char>> cover) {
    for (unsigned char letter : letters_hits_may_follow) letters_hits_may_follow_[letter_count_++] = splat(letter);
    for (auto [low, span] : cover) {
      lows_[range_count_] = splat(low);
      spans_[range_count_++] = splat(span);
    }
  }

  // Bit i: position at + i; reads at[-1] to at[63].
  std::uint64_t candidates_of_64(const unsigned char* at) const {
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 64; part += vector_bytes) {
      byte_vector before = load_vector(at + part - 1);
      byte_vector here = load_vector(at + part);
      lane_vector kept = ~ascii_letter_lanes(before);
      for (std::size_t i = 0; i < letter_count_; ++i) kept |= before == letters_hits_may_follow_[i];
      lane_vector begins{};
      for (std::size_t i = 0; i < range_count_; ++i) begins |= here - lows_[i] <= spans_[i];
      bits |= lane_bits(kept & begins) << part;
    }
    return bits;
  }

 private:
  // Bit i set when lane i is true.
  static std::uint64_t lane_bits(lane_vector lanes_true) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes_true)));
#else
    std::uint64_t bits = 0;
    for (std::size_t lane = 0; lane < vector_bytes; ++lane) bits |= std::uint64_t{lanes_true[lane] != 0} << lane;
    return bits;
#endif
  }

  byte_vector letters_hits_may_follow_[52];
  byte_vector lows_[max_cover_ranges], spans_[max_cover_ranges];
  std::size_t letter_count_ = 0, range_count_ = 0;
};

}  // namespace velmir
