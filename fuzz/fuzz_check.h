// What the fuzz targets share: how a broken invariant is reported. The
// process aborts, so libFuzzer keeps the input and the corpus replay fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Every target defines this, as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace velmir_fuzz {

// Shows a piece of what differs, with bytes that are not printable escaped.
inline void print_excerpt(const char* label, std::string_view text) {
  std::fprintf(stderr, "  %s (%zu bytes): \"", label, text.size());
  for (std::size_t i = 0; i < text.size() && i < 400; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127 && c != '\\' && c != '"')
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "%s\"\n", text.size() > 400 ? "..." : "");
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

[[noreturn]] inline void fail_differs(const char* what, std::string_view expected,
                                      std::string_view actual) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  print_excerpt("expected", expected);
  print_excerpt("actual", actual);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace velmir_fuzz
