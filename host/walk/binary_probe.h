// What a walk takes for a binary file, and leaves out: one that holds a
// byte 0 in its first 8 KiB, as one read of them gives them.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmir::host {

inline constexpr std::size_t binary_probe_size = 8192;

inline bool looks_binary(std::string_view first_bytes) { return first_bytes.find('\0') != std::string_view::npos; }

}  // namespace velmir::host
