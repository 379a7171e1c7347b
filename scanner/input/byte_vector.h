// The SIMD vector of the byte walks: a portable vector type (GCC and Clang)
// that the compiler maps onto the machine's SIMD registers, even at -O2
// where loops are not vectorised.
#pragma once

#include <cstddef>
#include <cstring>

namespace velmir {

using byte_vector = unsigned char __attribute__((vector_size(16)));
// What comparing two byte vectors gives: all ones (-1) in a true lane.
using lane_vector = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t vector_bytes = sizeof(byte_vector);

// Every lane holds `byte`.
inline byte_vector splat(unsigned char byte) { return byte_vector{} + byte; }

// The vector_bytes bytes from `at`, at any alignment.
inline byte_vector load_vector(const void* at) {
  byte_vector loaded;
  std::memcpy(&loaded, at, vector_bytes);
  return loaded;
}

// Whether any lane is true.
inline bool any_lane(lane_vector lanes) {
  unsigned long long halves[2];
  static_assert(sizeof halves == sizeof lanes);
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace velmir
