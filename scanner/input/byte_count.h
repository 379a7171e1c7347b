// Counting one byte value through a text, many bytes at a time: the line
// walk counts newlines over every byte of the source.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir {

std::size_t count_byte(std::string_view text, char byte);

}  // namespace velmir
