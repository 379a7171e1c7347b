// Runs a fuzz target over saved inputs without libFuzzer, so that any
// compiler builds it and the test suite replays the corpora. Each argument
// is an input file or a folder of them; a folder without inputs is an error,
// so a wrong path cannot pass unnoticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

bool replay(const std::filesystem::path& input) {
  std::ifstream in(input, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", input.c_str());
    return false;
  }
  std::fprintf(stderr, "replaying %s\n", input.c_str());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s INPUT_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg = argv[i];
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_directory(arg, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
      std::sort(inputs.begin(), inputs.end());
      if (inputs.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", arg.c_str());
        return 2;
      }
    } else {
      inputs.push_back(arg);
    }
    for (const auto& input : inputs) {
      if (!replay(input)) return 2;
      ++replayed;
    }
  }
  std::fprintf(stderr, "%zu inputs replayed, every invariant held\n", replayed);
  return 0;
}
