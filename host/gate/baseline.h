// A baseline: the hits a code base already has, accepted so that only new
// ones are reported. A multiset of (path, rule, line hash) with a count;
// where a hit was first seen is kept for people and never matched, so code
// that moves raises nothing.
//
// The file: a header line "velmir baseline 1", then one entry per line,
// sorted, so that the diffs of two branches merge:
//   PATH <TAB> RULE <TAB> HASH <TAB> COUNT <TAB> LINE:COLUMN
// with HASH 16 lowercase hex digits (baseline_line_hash.h) and in PATH and RULE a
// backslash, tab, line feed and carriage return written \\, \t, \n and \r.
// Every line ends with a line feed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "host/error/host_error.h"
#include "host/walk/baseline_mark.h"

namespace velmir::host {

struct baseline_entry {
  std::int64_t count = 0;
  std::int64_t line = 0;  // where it was first seen
  std::int64_t column = 0;
  std::int64_t matched = 0;  // hits it held back in this run; never written
  bool operator==(const baseline_entry&) const = default;
};

// The rule (the hit's text before the first ",") and the line's hash.
using rule_and_hash = std::pair<std::string_view, std::uint64_t>;

struct rule_and_hash_order {
  using is_transparent = void;
  template <typename left, typename right>
  bool operator()(const left& a, const right& b) const {
    return rule_and_hash(a) < rule_and_hash(b);
  }
};

// The entries of one path, and those of all paths (by the key of
// host/file_keys.h): a
// hit's file is looked up once, and its hits then compare no path.
using path_entries = std::map<std::pair<std::string, std::uint64_t>, baseline_entry, rule_and_hash_order>;
using baseline_entries = std::map<std::string, path_entries, std::less<>>;

// The entries of a baseline file's text; an error names file_name and the
// line, and an unreadable baseline is never taken as an empty one.
result<baseline_entries> parse_baseline(std::string_view text, const std::string& file_name);

// The file's text of entries.
std::string format_baseline(const baseline_entries& entries);

}  // namespace velmir::host
