// Delimiter tokenising: a run of delimiters counts as one, delimiters at the
// start are skipped, so no field is ever empty. Each call may name other
// delimiters and goes on behind the delimiter that ended the last field.
#pragma once

#include <optional>
#include <string_view>

namespace velmir {

class tokenizer {
 public:
  explicit tokenizer(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next(std::string_view delimiters);

 private:
  std::string_view rest_;
};

}  // namespace velmir
