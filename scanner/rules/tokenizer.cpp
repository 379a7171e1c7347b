#include "scanner/rules/tokenizer.h"

namespace velmir {

namespace {

// The rule file is cut with one delimiter at a time; a single one is
// looked for with memchr rather than compared as a set byte by byte.
std::size_t first_of(std::string_view text, std::string_view delimiters, std::size_t from) {
  if (delimiters.size() != 1) return text.find_first_of(delimiters, from);
  return text.find(delimiters[0], from);
}

std::size_t first_not_of(std::string_view text, std::string_view delimiters) {
  if (delimiters.size() != 1) return text.find_first_not_of(delimiters);
  std::size_t at = 0;
  while (at < text.size() && text[at] == delimiters[0]) ++at;
  return at < text.size() ? at : std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> tokenizer::next(std::string_view delimiters) {
  std::size_t start = first_not_of(rest_, delimiters);
  if (start == std::string_view::npos) {
    rest_ = {};
    return std::nullopt;
  }
  std::size_t end = first_of(rest_, delimiters, start);
  std::string_view field = rest_.substr(start, end == std::string_view::npos ? end : end - start);
  // The delimiter that ended the field is consumed with it.
  rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
  return field;
}

}  // namespace velmir
