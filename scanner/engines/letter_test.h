// The letter test, the same in every engine: a hit that directly follows an
// ASCII letter is passed over, unless it begins exactly where the plain
// search resumed, one byte behind the previous hit of the same name.
#pragma once

#include "scanner/input/byte_vector.h"

namespace velmir {

inline bool is_ascii_letter(unsigned char byte) { return static_cast<unsigned char>((byte | 0x20) - 'a') < 26; }

// The lanes of `bytes` that hold an ASCII letter.
inline lane_vector ascii_letter_lanes(byte_vector bytes) { return ((bytes | splat(0x20)) - splat('a')) < splat(26); }

// The test for an engine that finds every occurrence of a name, wherever the
// plain search would have resumed: that search resumes exactly at a hit only
// when the same name also begins one byte earlier. The two overlap in all
// but one byte, so that is only possible for a name made of one repeated
// byte, and only when that byte stands before the hit. repeated_byte: the
// byte the whole name repeats, or 0 (never a letter) for any other name.
inline bool letter_test_drops(unsigned char before, unsigned char repeated_byte) {
  return is_ascii_letter(before) && repeated_byte != before;
}

}  // namespace velmir
