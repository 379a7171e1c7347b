// Walks through a text many bytes at a time: the line walk counts newlines
// over every byte of the source, and text mode looks through every byte
// for two values at once.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir {

std::size_t count_byte(std::string_view text, char byte);

// Where the first byte that is `one` or `other` stands; npos when none is.
std::size_t find_either_byte(std::string_view text, char one, char other);

}  // namespace velmir
