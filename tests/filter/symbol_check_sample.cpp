// A library that breaks every rule of the filter library's symbol check:
// an extra export, calls into the C library, and a need of the C++ runtime.
#include <string>

extern "C" __attribute__((visibility("default"))) std::size_t extra_export(const char* text) {
  return std::string(text).size();
}
