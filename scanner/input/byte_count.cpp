/*
 * Looks through text in strides of 64 bytes, four 16-byte vectors at once, and finishes the
 * shorter tail byte by byte. Counting gathers matches in byte-wide lanes and adds them to a wide
 * total after each round. Searching uses the vectors only to learn that a stride holds a match and
 * leaves its exact place to the byte loop.
 */
#include "scanner/input/byte_count.h"

#include <algorithm>

#include "scanner/input/byte_vector.h"

namespace velmir {

namespace {

// Four vectors a step, their equal lanes (-1 each) summed before they reach
// the byte-wide counters, which overflow after 255: 63 steps a round.
constexpr std::size_t step_bytes = 4 * vector_bytes;
constexpr std::size_t steps_per_round = 63;

std::size_t sum_lanes(byte_vector counters) {
  std::size_t sum = 0;
  for (std::size_t lane = 0; lane < vector_bytes; ++lane) sum += counters[lane];
  return sum;
}

}  // namespace

std::size_t count_byte(std::string_view text, char byte) {
  const char* at = text.data();
  const char* end = at + text.size();
  const byte_vector wanted = splat(static_cast<unsigned char>(byte));
  std::size_t count = 0;
  while (static_cast<std::size_t>(end - at) >= step_bytes) {
    // At least 1, since the loop condition leaves a full step: 200 bytes give min(63, 3) = 3 steps
    // and 8 bytes for the tail.
    std::size_t round = std::min(steps_per_round, static_cast<std::size_t>(end - at) / step_bytes);
    byte_vector counters{};
    for (std::size_t i = 0; i < round; ++i, at += step_bytes) {
      const lane_vector equal = (load_vector(at) == wanted) + (load_vector(at + vector_bytes) == wanted) +
                                (load_vector(at + 2 * vector_bytes) == wanted) +
                                (load_vector(at + 3 * vector_bytes) == wanted);
      // A lane of equal is 0 to -4; subtracting -4, which is 252 as an unsigned byte, adds 4
      // modulo 256. After 63 steps a lane holds at most 252.
      counters -= reinterpret_cast<byte_vector>(equal);
    }
    count += sum_lanes(counters);
  }
  for (; at < end; ++at) count += *at == byte;
  return count;
}

std::size_t find_either_byte(std::string_view text, char one, char other) {
  const byte_vector first = splat(static_cast<unsigned char>(one));
  const byte_vector second = splat(static_cast<unsigned char>(other));
  std::size_t at = 0;
  // Four vectors a step: one test of the lanes for all of them.
  for (; at + 4 * vector_bytes <= text.size(); at += 4 * vector_bytes) {
    lane_vector found{};
    for (std::size_t part = 0; part < 4 * vector_bytes; part += vector_bytes) {
      const byte_vector bytes = load_vector(text.data() + at + part);
      found |= (bytes == first) | (bytes == second);
    }
    if (any_lane(found)) break;
  }
  // Begins at the stride that broke the loop, so the first match met is the earliest.
  for (; at < text.size(); ++at) {
    if (text[at] == one || text[at] == other) return at;
  }
  return std::string_view::npos;
}

}  // namespace velmir
