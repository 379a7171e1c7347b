#include "scanner/engines/hash_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "scanner/engines/letter_test.h"
#include "scanner/engines/position_filter.h"

namespace velmir {

namespace {

constexpr std::size_t word_bytes = 8;

// How many first bytes key a name: all of a name of 1 to 3 bytes, 4 of one
// of 4 to 7 bytes, 8 of a longer one.
std::size_t width_for(std::size_t name_size) {
  return name_size >= word_bytes ? word_bytes : std::min<std::size_t>(name_size, 4);
}

// The first `bytes` bytes of an 8-byte load, whatever the byte order.
std::uint64_t first_bytes_mask(std::size_t bytes) {
  if (bytes >= word_bytes) return ~std::uint64_t{0};
  unsigned bits = static_cast<unsigned>(8 * bytes);
  if constexpr (std::endian::native == std::endian::little) return (std::uint64_t{1} << bits) - 1;
  return ~std::uint64_t{0} << (64 - bits);
}

// Up to eight bytes from `at` as one word, the missing ones zero.
std::uint64_t load_word(const unsigned char* at, std::size_t available) {
  std::uint64_t word = 0;
  if (available >= word_bytes) {
    std::memcpy(&word, at, word_bytes);  // one load, no byte loop
  } else {
    std::memcpy(&word, at, available);
  }
  return word;
}

// Whether the bytes of `a` and `b` from the eighth to `size` agree; size > 8.
bool same_tail(const unsigned char* a, const unsigned char* b, std::size_t size) {
  for (std::size_t at = word_bytes; at < size; at += word_bytes) {
    const std::size_t from = std::min(at, size - word_bytes);  // the last word may overlap the one before
    if (load_word(a + from, word_bytes) != load_word(b + from, word_bytes)) return false;
  }
  return true;
}

}  // namespace

hash_matcher::hash_matcher(const rule_table& table, std::size_t held_hits)
    : literals_(table), held_hits_(held_hits) {
  std::vector<std::uint32_t> by_width[word_bytes + 1];
  for (std::uint32_t literal = 0; literal < literals_.size(); ++literal) {
    std::string_view name = literals_.name(literal);
    by_width[width_for(name.size())].push_back(literal);
    begins_name_[static_cast<unsigned char>(name.front())] = true;
  }
  for (std::size_t width = 1; width <= word_bytes; ++width) {
    if (!by_width[width].empty()) add_class(width, by_width[width]);
  }
  // The coarse first look: each class of short names by all their bytes,
  // all other names together by their first four.
  for (std::size_t width = 1; width < 4; ++width) {
    if (!by_width[width].empty()) add_prefilter(width, by_width[width]);
  }
  std::vector<std::uint32_t> long_names = by_width[4];
  long_names.insert(long_names.end(), by_width[word_bytes].begin(), by_width[word_bytes].end());
  if (!long_names.empty()) add_prefilter(4, long_names);
  for (unsigned byte = 0; byte < 256; ++byte) {
    hit_may_follow_[byte] = !literals_.letter_test_drops_all(static_cast<unsigned char>(byte));
    if (hit_may_follow_[byte] && is_ascii_letter(static_cast<unsigned char>(byte))) {
      letters_hits_may_follow_.push_back(static_cast<unsigned char>(byte));
    }
  }
  cover_first_bytes();
}

void hash_matcher::add_prefilter(std::size_t width, const std::vector<std::uint32_t>& literals) {
  coarse_filter& added = prefilters_.emplace_back(first_bytes_mask(width));
  for (std::uint32_t literal : literals) {
    const std::string_view name = literals_.name(literal);
    added.add(load_word(reinterpret_cast<const unsigned char*>(name.data()), std::min(name.size(), width)));
  }
}

void hash_matcher::add_class(std::size_t width, const std::vector<std::uint32_t>& literals) {
  // About two buckets per name: small to build, and mostly of one name each.
  unsigned bucket_bits =
      std::min(static_cast<unsigned>(8 * width), static_cast<unsigned>(std::bit_width(literals.size())) + 1);
  width_class& added = classes_.emplace_back();
  added.width = width;
  added.key_mask = first_bytes_mask(width);
  added.bucket_shift = 64 - bucket_bits;
  std::size_t buckets = std::size_t{1} << bucket_bits;
  added.bucket_start.assign(buckets + 1, 0);
  auto head_of = [&](std::uint32_t literal) {
    std::string_view name = literals_.name(literal);
    return load_word(reinterpret_cast<const unsigned char*>(name.data()), name.size()) & first_bytes_mask(name.size());
  };
  auto bucket_of = [&](std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> added.bucket_shift); };
  for (std::uint32_t literal : literals) {
    ++added.bucket_start[bucket_of(key_hash(head_of(literal) & added.key_mask)) + 1];
  }
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    added.bucket_start[bucket + 1] += added.bucket_start[bucket];
  }
  added.candidates.resize(literals.size());
  std::vector<std::uint32_t> next(added.bucket_start.begin(), added.bucket_start.end() - 1);
  for (std::uint32_t literal : literals) {
    std::string_view name = literals_.name(literal);
    std::uint64_t head = head_of(literal);
    std::uint64_t hash = key_hash(head & added.key_mask);
    added.filter.add(hash);
    added.candidates[next[bucket_of(hash)]++] = {head, first_bytes_mask(name.size()), name_bytes_.size(),
                                                 name.size(), literal};
    name_bytes_.append(name);
  }
}

// The first bytes of the names as a few ranges, closing the narrowest gaps
// first: a wider cover only lets more positions through to the tables.
void hash_matcher::cover_first_bytes() {
  std::vector<std::pair<unsigned, unsigned>> ranges;  // first and last byte
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!begins_name_[byte]) continue;
    if (!ranges.empty() && ranges.back().second + 1 == byte) {
      ranges.back().second = byte;
    } else {
      ranges.emplace_back(byte, byte);
    }
  }
  while (ranges.size() > max_cover_ranges) {
    std::size_t narrowest = 0;
    for (std::size_t i = 1; i + 1 < ranges.size(); ++i) {
      if (ranges[i + 1].first - ranges[i].second < ranges[narrowest + 1].first - ranges[narrowest].second) {
        narrowest = i;
      }
    }
    ranges[narrowest].second = ranges[narrowest + 1].second;
    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(narrowest) + 1);
  }
  for (auto [first, last] : ranges) {
    first_byte_cover_.emplace_back(static_cast<unsigned char>(first), static_cast<unsigned char>(last - first));
  }
}

template <class Visit>
inline bool hash_matcher::visit_hits_at(std::string_view text, std::size_t at, Visit& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size() - at;
  std::uint64_t word = load_word(bytes + at, left);
  for (const width_class& keyed : classes_) {
    if (left < keyed.width) break;  // nor any wider class
    std::uint64_t hash = key_hash(word & keyed.key_mask);
    if (keyed.filter.may_hold(hash) &&
        !visit_bucket(keyed, static_cast<std::uint32_t>(hash >> keyed.bucket_shift), word, text, at, visit)) {
      return false;
    }
  }
  return true;
}

template <class Visit>
bool hash_matcher::visit_bucket(const width_class& keyed, std::uint32_t bucket, std::uint64_t word,
                                std::string_view text, std::size_t at, Visit& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto* names = reinterpret_cast<const unsigned char*>(name_bytes_.data());
  std::size_t left = text.size() - at;
  for (std::uint32_t i = keyed.bucket_start[bucket]; i < keyed.bucket_start[bucket + 1]; ++i) {
    const candidate& named = keyed.candidates[i];
    if ((word & named.head_mask) != named.head || named.size > left) continue;
    if (named.size > word_bytes && !same_tail(bytes + at, names + named.offset, named.size)) continue;
    if (at > 0 && literals_.letter_test_drops(named.literal, bytes[at - 1])) continue;
    if (!visit(named.literal, at)) return false;
  }
  return true;
}

template <class Visit>
inline bool hash_matcher::visit_candidates(std::string_view text, std::size_t at, std::uint64_t candidates,
                                           Visit& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Through the coarse filters without a branch per position: the outcome
  // of each is as good as random, and a wrong guess costs more than the
  // test.
  std::uint64_t coarse = 0;
  for (const coarse_filter& keyed : prefilters_) {
    for (std::uint64_t bits = candidates; bits != 0; bits &= bits - 1) {
      const auto offset = static_cast<unsigned>(std::countr_zero(bits));
      const std::uint64_t word = load_word(bytes + at + offset, size - at - offset);
      coarse |= keyed.may_hold(word) << offset;
    }
  }
  for (; coarse != 0; coarse &= coarse - 1) {
    if (!visit_hits_at(text, at + static_cast<std::size_t>(std::countr_zero(coarse)), visit)) return false;
  }
  return true;
}

template <class Visit>
bool hash_matcher::for_each_hit(std::string_view text, std::size_t from, Visit&& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = from;
  if (at == 0 && size > 0) {
    if (may_begin_at(bytes, 0) && !visit_hits_at(text, 0, visit)) return false;
    at = 1;
  }
  position_filter positions(letters_hits_may_follow_, first_byte_cover_);
  for (; at + 64 <= size; at += 64) {
    if (!visit_candidates(text, at, positions.candidates_of_64(bytes + at), visit)) return false;
  }
  if (at == size) return true;
  // The last positions, copied with the byte before them into a block of
  // their own, take the same look as the blocks before: a small source
  // costs no look at one position at a time.
  unsigned char last[1 + 64] = {};
  std::memcpy(last, bytes + at - 1, size - at + 1);
  const std::uint64_t in_text = (std::uint64_t{1} << (size - at)) - 1;
  return visit_candidates(text, at, positions.candidates_of_64(last + 1) & in_text, visit);
}

counted_lines hash_matcher::scan(std::string_view block, hit_sink& sink) const {
  counted_lines counted;
  scan_window(block, 0, sink, counted);
  return counted;
}

bool hash_matcher::scan_window(std::string_view window, std::size_t first_line, hit_sink& sink,
                               counted_lines& counted) const {
  // Per call, so that several threads can scan at once.
  hit_line_locator locator(literals_);
  locator.begin(window, first_line, sink);
  for (std::size_t from = 0; from < window.size();) {
    bool crowded = false;
    bool stopped = false;
    for_each_hit(window, from, [&](std::uint32_t literal, std::size_t start) {
      stopped = !locator.add(start, literal);
      crowded = locator.held() > held_hits_;
      return !stopped && !crowded;
    });
    if (stopped) return false;
    if (!crowded) break;
    hit_line_locator::line line = locator.take_current_line();
    if (!scan_crowded_line(window, line, sink)) return false;
    from = line.next_start;
  }
  counted = locator.counted();
  return locator.finish();
}

// A line with more hits than are held at once: count them per name, then go
// through the entries in runs whose hits fit, one pass over the line each.
bool hash_matcher::scan_crowded_line(std::string_view window, const hit_line_locator::line& line,
                                     hit_sink& sink) const {
  std::string_view text = window.substr(0, line.start + line.searched.size());
  // visit(literal, offset) returns whether to go on; false when it stopped.
  auto each_hit = [&](auto&& visit) {
    return for_each_hit(text, line.start, [&](std::uint32_t literal, std::size_t start) {
      return visit(literal, start - line.start);
    });
  };
  std::vector<std::size_t> per_literal(literals_.size());
  each_hit([&](std::uint32_t literal, std::size_t) {
    ++per_literal[literal];
    return true;
  });
  auto hits_of = [&](std::size_t entry) { return per_literal[literals_.literal_of(entry)]; };
  std::vector<std::size_t> offsets, run_start, next;
  for (std::size_t low = 0, high; low < literals_.entry_count(); low = high) {
    std::size_t held = 0;
    for (high = low; high < literals_.entry_count() && held + hits_of(high) <= held_hits_; ++high) {
      held += hits_of(high);
    }
    if (high == low) {
      // One entry with more hits than fit: they come by column, so they go
      // straight out.
      std::uint32_t wanted = literals_.literal_of(low);
      const bool going_on = each_hit([&](std::uint32_t literal, std::size_t offset) {
        return literal != wanted || sink.on_hit(line.index, low, offset + 1);
      });
      if (!going_on) return false;
      high = low + 1;
      continue;
    }
    if (held == 0) continue;
    // Each hit goes straight to its place, by entry and then by column.
    run_start.assign(1, 0);
    for (std::size_t entry = low; entry < high; ++entry) run_start.push_back(run_start.back() + hits_of(entry));
    next.assign(run_start.begin(), run_start.end() - 1);
    offsets.resize(held);
    each_hit([&](std::uint32_t literal, std::size_t offset) {
      for (std::uint32_t entry : literals_.entries(literal)) {
        if (entry >= low && entry < high) offsets[next[entry - low]++] = offset;
      }
      return true;
    });
    for (std::size_t entry = low; entry < high; ++entry) {
      for (std::size_t at = run_start[entry - low]; at < run_start[entry - low + 1]; ++at) {
        if (!sink.on_hit(line.index, entry, offsets[at] + 1)) return false;
      }
    }
  }
  return true;
}

}  // namespace velmir
