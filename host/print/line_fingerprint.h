// The line fingerprint that code-scanning services keep a finding by
// across commits (partialFingerprints.primaryLocationLineHash): a rolling
// hash of the 100 characters from the start of the line on, blanks left
// out, written as "HEX:N" where N counts the lines before it with the same
// hash. It is computed the way the services' upload step computes it, so a
// log that brings its own value tracks findings just as an upload without
// one does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmir::host {

struct fingerprinted_line {
  std::int64_t line;  // from 1; a CR, an LF and a CR LF each end a line
  std::uint64_t hash;
  std::uint32_t count;  // the lines up to this one with this hash
};

// The fingerprint as written: "HEX:N".
std::string fingerprint_text(const fingerprinted_line& known);

// How often each hash came: a flat table, less memory than a node
// per hash, since a file has about as many distinct hashes as lines.
class hash_counts {
 public:
  // The count of the hash, one more than before.
  std::uint32_t add(std::uint64_t hash);

 private:
  void grow();

  std::vector<std::uint64_t> keys_ = std::vector<std::uint64_t>(1024);  // 0: a free slot
  std::vector<std::uint32_t> counts_ = std::vector<std::uint32_t>(1024);
  std::size_t used_ = 0;
  std::uint32_t zero_count_ = 0;  // the hash 0 has no slot
};

// Fed the file's UTF-16 code units in order, it knows a line's hash once
// 100 further characters have come, or at the end. Memory: the window, and
// one count per distinct hash seen (16 to 48 bytes each, growing).
class fingerprint_hasher {
 public:
  fingerprint_hasher();

  // Whether a line's hash became known with the unit, as known(): at most
  // one becomes known with each. A bool, not an optional, since it is
  // called per character.
  bool add(char16_t unit) { return process(unit); }
  const fingerprinted_line& known() const { return known_; }
  // The hashes of the lines still open, in line order; the hasher is done.
  std::vector<fingerprinted_line> finish();

 private:
  static constexpr std::size_t window_size = 100;

  bool process(std::uint32_t unit);
  void take_hash();
  void update(std::uint32_t unit);

  fingerprinted_line known_{};
  std::array<std::uint32_t, window_size> window_{};
  std::array<std::int64_t, window_size> line_starts_;  // the line that starts at each place, or -1
  std::uint64_t hash_ = 0;
  std::size_t index_ = 0;
  std::int64_t line_ = 0;
  bool at_line_start_ = true;
  bool after_cr_ = false;
  hash_counts counts_;
};

}  // namespace velmir::host
