#include "tokenizer.h"

namespace velmir {

std::optional<std::string_view> tokenizer::next(std::string_view delimiters) {
  std::size_t start = rest_.find_first_not_of(delimiters);
  if (start == std::string_view::npos) {
    rest_ = {};
    return std::nullopt;
  }
  std::size_t end = rest_.find_first_of(delimiters, start);
  std::string_view field = rest_.substr(start, end == std::string_view::npos ? end : end - start);
  // The delimiter that ended the field is consumed with it.
  rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
  return field;
}

}  // namespace velmir
