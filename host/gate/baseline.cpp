/*
 * Turns a baseline's text into maps nested by path, then by rule and hash, and back into text.
 * Parsing goes line by line: each is split at its tabs, its escapes are undone and its fields
 * checked, and the first bad line ends the parse with an error. Formatting walks the maps in key
 * order, which is what lets parsing add most entries at the end of a map.
 */
#include "host/gate/baseline.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

namespace velmir::host {
namespace {

constexpr std::size_t field_count = 5;
constexpr std::size_t hash_digits = 16;

// Tabs part the fields and line feeds the lines, and a carriage return before a line feed is
// dropped on reading, so none of them may stand raw in a field. Doubling the backslash keeps a
// real \t in a path apart from a tab.
std::string escaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (const char byte : field) {
    switch (byte) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += byte;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  std::string out;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '\\') {
      out += field[at];
      continue;
    }
    // A lone backslash at the end of the field escapes nothing, so the whole field is refused.
    if (++at == field.size()) return std::nullopt;
    switch (field[at]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// Takes the whole text or nothing: "12x", an empty text and a number too large for the type all
// give no value. Signs are refused first, since from_chars would read "-5" for a signed type.
template <typename number_type>
std::optional<number_type> number_in(std::string_view text, int base = 10) {
  number_type value{};
  const char* end = text.data() + text.size();
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The fields of a line; more than field_count count but are not kept.
struct entry_fields {
  std::array<std::string_view, field_count> field;
  std::size_t count = 0;
};

// Each tab begins another field, even an empty one, so an empty line counts as one field and a
// line that ends in a tab has an empty last field.
entry_fields fields_of(std::string_view line) {
  entry_fields fields;
  for (std::size_t start = 0;; ++fields.count) {
    const std::size_t tab = line.find('\t', start);
    // After the last tab the length is npos - start, which is more than is left, so substr takes
    // the rest of the line.
    if (fields.count < field_count) fields.field[fields.count] = line.substr(start, tab - start);
    if (tab == std::string_view::npos) {
      ++fields.count;
      return fields;
    }
    start = tab + 1;
  }
}

// One entry line, read into its path's place in entries; the error says
// what is wrong with it.
// The path of the entry before, as written and as read: the entries of one
// path follow each other, and its text is read once.
struct last_path {
  // A view into the text being parsed, so that text must outlive it.
  std::string_view written;
  // Stays good while other paths are added, because a std::map does not move its elements.
  path_entries* entries = nullptr;
};

host_status add_entry(std::string_view line, baseline_entries& entries, last_path& last) {
  const entry_fields found = fields_of(line);
  if (found.count != field_count)
    return host_error("expected " + std::to_string(field_count) + " tab-separated fields, found " +
                      std::to_string(found.count));
  const std::array<std::string_view, field_count>& fields = found.field;
  const bool same_path = last.entries != nullptr && fields[0] == last.written;
  // For a repeated path the empty string is only a filler: the test for an empty path and the
  // lookup below are both skipped then.
  std::optional<std::string> path = same_path ? std::string() : unescaped(fields[0]);
  std::optional<std::string> rule = unescaped(fields[1]);
  if (!path || !rule) return host_error("an unknown escape: only \\\\, \\t, \\n and \\r are known");
  if (!same_path && path->empty()) return host_error("an empty path");
  // The length is tested first, so the value fits 64 bits. from_chars takes capitals too, hence
  // their own test: each hash has one spelling.
  const auto hash = fields[2].size() == hash_digits ? number_in<std::uint64_t>(fields[2], 16) : std::nullopt;
  if (!hash || fields[2].find_first_of("ABCDEF") != std::string_view::npos)
    return host_error("the hash must be " + std::to_string(hash_digits) + " lowercase hex digits, not \"" +
                      std::string(fields[2]) + "\"");
  baseline_entry entry;
  const auto count = number_in<std::int64_t>(fields[3]);
  if (!count || *count < 1)
    return host_error("the count must be a number of 1 or more, not \"" + std::string(fields[3]) + "\"");
  entry.count = *count;
  const std::size_t colon = fields[4].find(':');
  const auto line_number = number_in<std::int64_t>(fields[4].substr(0, colon));
  const auto column =
      colon == std::string_view::npos ? std::nullopt : number_in<std::int64_t>(fields[4].substr(colon + 1));
  if (!line_number || !column)
    return host_error("the place first seen must be LINE:COLUMN, not \"" + std::string(fields[4]) + "\"");
  entry.line = *line_number;
  entry.column = *column;

  // Written sorted, so each entry goes at the end, unless a hand or a
  // merge has put it elsewhere.
  if (!same_path) {
    // The search also serves a path whose entries are not all together: the later ones join the
    // map it already has.
    auto file = entries.find(*path);
    if (file == entries.end()) file = entries.emplace_hint(file, std::move(*path), path_entries{});
    last = {fields[0], &file->second};
  }
  path_entries& of_path = *last.entries;
  std::pair<std::string, std::uint64_t> key{std::move(*rule), *hash};
  // A key above the last one goes in at the end without a search. An equal key is not above it, so
  // a duplicate falls to the plain emplace, which finds the entry already there and refuses the
  // line.
  if (of_path.empty() || rule_and_hash_order()(of_path.rbegin()->first, key)) {
    of_path.emplace_hint(of_path.end(), std::move(key), entry);
  } else if (!of_path.emplace(std::move(key), entry).second) {
    return host_error("the same path, rule and hash as an entry before it");
  }
  return std::nullopt;
}

}  // namespace

result<baseline_entries> parse_baseline(std::string_view text, const std::string& file_name) {
  const auto error_at = [&file_name](std::size_t number, const std::string& what) {
    return host_error(file_name + ":" + std::to_string(number) + ": " + what);
  };
  // A file edited on Windows may begin with a byte-order mark and end its
  // lines with CR LF; a CR is never part of a field, where it is written \r.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  baseline_entries entries;
  last_path last;
  std::size_t number = 1;
  // The test for the first line lets an empty text in once, so that it fails on the header and is
  // not taken for a baseline without entries.
  for (std::size_t start = 0; start < text.size() || number == 1; ++number) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (number == 1 && line != baseline_header)
      return error_at(1, "not a velmir baseline: the first line must be \"" + std::string(baseline_header) + "\"");
    // Without its line end the last line may have lost characters and still look valid: a column
    // of 120 cut to 12 would parse.
    if (end == std::string_view::npos) return error_at(number, "the line is cut short: it has no line end");
    start = end + 1;
    if (number == 1) continue;
    if (host_status why = add_entry(line, entries, last)) return error_at(number, why->message());
  }
  return entries;
}

std::string format_baseline(const baseline_entries& entries) {
  std::string text(baseline_header);
  text += '\n';
  char hash[hash_digits + 1];
  for (const auto& [path, of_path] : entries) {
    const std::string shown_path = escaped(path);
    for (const auto& [key, entry] : of_path) {
      // Padded with zeros to the full width, because add_entry accepts no shorter hash: 0x2a is
      // written 000000000000002a.
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(key.second));
      text += shown_path + '\t' + escaped(key.first) + '\t' + hash + '\t' + std::to_string(entry.count) + '\t' +
              std::to_string(entry.line) + ':' + std::to_string(entry.column) + '\n';
    }
  }
  return text;
}

}  // namespace velmir::host
