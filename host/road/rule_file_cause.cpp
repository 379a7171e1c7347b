/*
 * Rereads a rule file that did not load and words the first cause it finds. The bytes are read up
 * to a limit, then each section header is looked for in the text before the first byte 26. For the
 * first header not found there, the search goes on through the whole file without its bytes 26,
 * then for the header with blanks behind it, and only after both is the section called absent.
 */
#include "host/road/rule_file_cause.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/platform/file_access.h"
#include "scanner/rules/rule_loader.h"

namespace velmir::host {
namespace {

constexpr char end_of_file_mark = 26;

// Returns the problem, or nothing once bytes holds the file. The text in why is made before the
// close, which could change errno.
std::optional<std::string> read_bytes(const std::string& path, std::string& bytes, std::string& why) {
  platform::file_facts facts;
  if (!platform::look_at(path, platform::links::followed, facts) && facts.kind == platform::file_kind::folder)
    return "the rule file " + path + " is a folder";
  const int fd = platform::open_to_read(path);
  if (fd < 0) return "cannot open the rule file " + path + ": " + std::strerror(errno);
  char buffer[65536];
  for (;;) {
    const ssize_t got = platform::read_some(fd, buffer, sizeof buffer);
    if (got < 0) why = "cannot read the rule file " + path + ": " + std::strerror(errno);
    // Tested before appending, so bytes passes the limit by one buffer at most, and an input that
    // never ends still leaves the loop.
    if (got <= 0 || bytes.size() > velmir::unsized_rule_file_limit) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // Read-only: a failing close loses nothing.
  platform::close_file(fd);
  if (bytes.size() > velmir::unsized_rule_file_limit)
    return "the rule file " + path + " does not end within " +
           std::to_string(velmir::unsized_rule_file_limit >> 20) + " MB";
  if (!why.empty()) return why;
  return std::nullopt;
}

// A line as the loader takes it: cut at its first byte 0, bytes 13 gone.
std::string line_as_loaded(std::string_view line) {
  std::string text(line.substr(0, line.find('\0')));
  std::erase(text, '\r');
  return text;
}

// For "[x] " the last character that is not a blank is at 2: 3 is less than the size 4, so the
// first 3 characters are compared. A line of blanks alone gives npos and false.
bool is_header_with_blanks(const std::string& line, const char* header) {
  const std::size_t end = line.find_last_not_of(" \t");
  return end != std::string::npos && end + 1 < line.size() && velmir::is_header_line(line.substr(0, end + 1), header);
}

// The line number (from 1) of the first line of `bytes` that `matches`, or 0.
template <typename Match>
std::size_t first_line_where(std::string_view bytes, const Match& matches) {
  std::size_t number = 1;
  // With <=, the empty line after a last line end is tested too, as is the single line of an empty
  // file.
  for (std::size_t at = 0; at <= bytes.size(); ++number) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    if (matches(line_as_loaded(bytes.substr(at, end - at)))) return number;
    at = end + 1;
  }
  return 0;
}

}  // namespace

std::optional<std::string> rule_file_cause(const std::string& path) {
  std::string bytes, why;
  if (const std::optional<std::string> unread = read_bytes(path, bytes, why)) return unread;
  const std::string_view all(bytes);
  const std::size_t mark = all.find(end_of_file_mark);
  // Without a byte 26, mark is npos and this takes the whole file.
  const std::string_view text = all.substr(0, mark);
  std::string unmarked = bytes;
  std::erase(unmarked, end_of_file_mark);
  for (const char* header : velmir::section_headers) {
    const auto is_header = [header](const std::string& line) { return velmir::is_header_line(line, header); };
    if (first_line_where(text, is_header) != 0) continue;
    if (mark != std::string_view::npos && first_line_where(unmarked, is_header) != 0)
      return "the rule file's text ends at the byte 26 on line " +
             std::to_string(std::count(text.begin(), text.end(), '\n') + 1) + ", before its header " + header;
    const auto has_blanks = [header](const std::string& line) { return is_header_with_blanks(line, header); };
    if (const std::size_t line = first_line_where(text, has_blanks))
      return "the header " + std::string(header) + " on line " + std::to_string(line) +
             " has a blank behind it: a header line holds the header alone";
    return "the rule file has no section " + std::string(header) + " (all seven must be there)";
  }
  return std::nullopt;
}

}  // namespace velmir::host
