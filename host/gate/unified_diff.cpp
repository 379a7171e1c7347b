/*
 * Turns the output of git diff, arriving in pieces of any size, into the numbers of the lines
 * added to each file. feed() cuts the bytes into lines and lets the counts left of the current
 * hunk decide what a line is. While either is above 0, the line belongs to the hunk and is judged
 * by its first byte; otherwise it is gathered in line_ and handed to take_header(), which sets the
 * file, the counts and the next line number. finish() comes after the last piece.
 */
#include "host/gate/unified_diff.h"

#include <charconv>

namespace velmir::host {
namespace {

std::optional<char> escaped(char letter) {
  switch (letter) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 't': return '\t';
    case 'n': return '\n';
    case 'v': return '\v';
    case 'f': return '\f';
    case 'r': return '\r';
    case '"': return '"';
    case '\\': return '\\';
    default: return std::nullopt;
  }
}

bool is_octal(char digit) { return digit >= '0' && digit <= '7'; }

// "NUMBER" or "NUMBER,COUNT" (COUNT 1 when left out) at the front of text.
struct hunk_side {
  std::int64_t start = 0, count = 1;
};
// Moves text on only when the numbers are well formed. std::from_chars accepts a minus sign, hence
// the checks for negative values; "12,0" gives start 12 and count 0, a side without lines.
std::optional<hunk_side> side_in(std::string_view& text) {
  hunk_side side;
  const char* end = text.data() + text.size();
  const auto start = std::from_chars(text.data(), end, side.start);
  const char* stop = start.ptr;
  if (start.ec != std::errc() || side.start < 0) return std::nullopt;
  if (stop != end && *stop == ',') {
    const auto count = std::from_chars(stop + 1, end, side.count);
    if (count.ec != std::errc() || side.count < 0) return std::nullopt;
    stop = count.ptr;
  }
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
  return side;
}

bool take_prefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::optional<std::string> unquoted_git_path(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string name;
  for (std::size_t at = 1; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '"') return at + 1 == text.size() ? std::optional<std::string>(name) : std::nullopt;
    if (byte != '\\') {
      name += byte;
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    if (const std::optional<char> letter = escaped(text[at])) {
      name += *letter;
    } else if (at + 2 < text.size() && is_octal(text[at]) && is_octal(text[at + 1]) && is_octal(text[at + 2])) {
      // For example, \303 gives 3 * 64 + 0 * 8 + 3 = 195, one byte of the name, not a whole
      // character.
      name += static_cast<char>((text[at] - '0') * 64 + (text[at + 1] - '0') * 8 + (text[at + 2] - '0'));
      at += 2;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

host_status unified_diff_reader::take_header(const std::string& line) {
  std::string_view text(line);
  if (text.substr(0, 5) == "diff ") {
    // Until a "+++ " line names the next file, nothing may be added to the one before.
    file_.reset();
  } else if (take_prefix(text, "+++ ")) {
    // Git ends a name that holds a space with a tab, quoted or not; a tab
    // of the name itself would be quoted.
    if (!text.empty() && text.back() == '\t') text.remove_suffix(1);
    if (text == "/dev/null") {
      file_.reset();
      return std::nullopt;
    }
    std::optional<std::string> name = unquoted_git_path(text);
    // The "b/" stands inside the quotes, so it can be cut off only after unquoting.
    if (!name || name->substr(0, 2) != "b/") return host_error("git diff: cannot read the file name in: " + line);
    file_ = name->substr(2);
  } else if (take_prefix(text, "@@ -")) {
    const std::optional<hunk_side> old_side = side_in(text);
    std::optional<hunk_side> new_side;
    if (old_side && take_prefix(text, " +")) new_side = side_in(text);
    if (!new_side || !take_prefix(text, " @@")) return host_error("git diff: cannot read the hunk header: " + line);
    // After "@@ -4,2 +4,3 @@", 2 old and 3 new lines are still to come, and with no context lines
    // the "+" lines get the numbers 4, 5 and 6.
    old_left_ = old_side->count;
    new_left_ = new_side->count;
    new_line_ = new_side->start;
  }
  // Other lines (index, mode, rename, binary files) add no line.
  return std::nullopt;
}

host_status unified_diff_reader::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    // An added line whose text starts with "++ " looks like a file header; the counts keep it from
    // being read as one.
    if (at_line_start_ && (old_left_ > 0 || new_left_ > 0)) {
      // A hunk's line: only its first byte counts.
      const char kind = bytes.front();
      const bool context = kind == ' ' || kind == '\n';  // blank when diff.suppressBlankEmpty is set
      // Only the '+' lines are new: a hunk holds context lines too when
      // GIT_DIFF_OPTS or diff.interHunkContext outweigh -U0.
      if (kind == '+' && file_) lines_.add_lines(*file_, new_line_, 1);
      if (kind == '+' || context) {
        --new_left_;
        ++new_line_;
      }
      if (kind == '-' || context) --old_left_;
      // "\ No newline at end of file" counts for neither side.
      if (new_left_ < 0 || old_left_ < 0 || (kind != '+' && kind != '-' && kind != '\\' && !context))
        return host_error("git diff: a hunk holds other lines than its header says");
      // Stays set across calls until the line's end is found, so the rest of a long line is
      // dropped wherever the pieces are cut.
      skipping_line_ = true;
    }
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!skipping_line_) line_.append(piece);
    if (end == std::string_view::npos) {
      at_line_start_ = false;
      return std::nullopt;
    }
    bytes.remove_prefix(end + 1);
    at_line_start_ = true;
    if (skipping_line_) {
      skipping_line_ = false;
      continue;
    }
    if (host_status why = take_header(line_)) return why;
    line_.clear();
  }
  return std::nullopt;
}

host_status unified_diff_reader::finish() const {
  // A diff cut right after a line end within a hunk shows only in the counts.
  if (!at_line_start_ || old_left_ > 0 || new_left_ > 0) return host_error("git diff: its output ends too soon");
  return std::nullopt;
}

}  // namespace velmir::host
