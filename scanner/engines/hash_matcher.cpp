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

std::uint64_t hash_of(std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }

// The top `64 - shift` bits of a hash.
std::uint32_t top_bits(std::uint64_t hash, unsigned shift) { return static_cast<std::uint32_t>(hash >> shift); }

// A filter of 2^16 bits fits the first-level cache and keeps the positions
// that get past it few even for thousands of names.
constexpr unsigned filter_shift = 64 - 16;

bool in_filter(const std::vector<std::uint64_t>& filter, std::uint64_t hash, unsigned shift) {
  std::uint32_t bit = top_bits(hash, shift);
  return filter[bit / 64] >> (bit % 64) & 1;
}

void add_to_filter(std::vector<std::uint64_t>& filter, std::uint64_t hash, unsigned shift) {
  std::uint32_t bit = top_bits(hash, shift);
  filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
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
  for (const width_class& keyed : classes_) {
    if (keyed.width < 4) prefilters_.push_back({keyed.key_mask, keyed.filter_shift, keyed.filter});
  }
  std::vector<std::uint32_t> long_names = by_width[4];
  long_names.insert(long_names.end(), by_width[word_bytes].begin(), by_width[word_bytes].end());
  if (!long_names.empty()) {
    prefilter& by_four = prefilters_.emplace_back();
    by_four.key_mask = first_bytes_mask(4);
    by_four.shift = filter_shift;
    by_four.filter.assign((std::size_t{1} << (64 - filter_shift)) / 64, 0);
    for (std::uint32_t literal : long_names) {
      std::string_view name = literals_.name(literal);
      std::uint64_t key = load_word(reinterpret_cast<const unsigned char*>(name.data()), 4) & by_four.key_mask;
      add_to_filter(by_four.filter, hash_of(key), by_four.shift);
    }
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    hit_may_follow_[byte] = !literals_.letter_test_drops_all(static_cast<unsigned char>(byte));
    if (hit_may_follow_[byte] && is_ascii_letter(static_cast<unsigned char>(byte))) {
      letters_hits_may_follow_.push_back(static_cast<unsigned char>(byte));
    }
  }
  cover_first_bytes();
}

void hash_matcher::add_class(std::size_t width, const std::vector<std::uint32_t>& literals) {
  // Keys of fewer than 16 bits need no more filter bits than keys; the
  // buckets, about two per name, stay small to build.
  unsigned filter_bits = std::min(static_cast<unsigned>(8 * width), 64 - filter_shift);
  unsigned bucket_bits = std::min(filter_bits, static_cast<unsigned>(std::bit_width(literals.size())) + 1);
  width_class& added = classes_.emplace_back();
  added.width = width;
  added.key_mask = first_bytes_mask(width);
  added.filter_shift = 64 - filter_bits;
  added.bucket_shift = 64 - bucket_bits;
  std::size_t buckets = std::size_t{1} << bucket_bits;
  added.filter.assign(std::max<std::size_t>((std::size_t{1} << filter_bits) / 64, 1), 0);
  added.bucket_start.assign(buckets + 1, 0);
  auto head_of = [&](std::uint32_t literal) {
    std::string_view name = literals_.name(literal);
    return load_word(reinterpret_cast<const unsigned char*>(name.data()), name.size()) & first_bytes_mask(name.size());
  };
  for (std::uint32_t literal : literals) {
    ++added.bucket_start[top_bits(hash_of(head_of(literal) & added.key_mask), added.bucket_shift) + 1];
  }
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    added.bucket_start[bucket + 1] += added.bucket_start[bucket];
  }
  added.candidates.resize(literals.size());
  std::vector<std::uint32_t> next(added.bucket_start.begin(), added.bucket_start.end() - 1);
  for (std::uint32_t literal : literals) {
    std::string_view name = literals_.name(literal);
    std::uint64_t head = head_of(literal);
    std::uint64_t hash = hash_of(head & added.key_mask);
    std::uint32_t bucket = top_bits(hash, added.bucket_shift);
    add_to_filter(added.filter, hash, added.filter_shift);
    added.candidates[next[bucket]++] = {head, first_bytes_mask(name.size()), name_bytes_.size(), literal};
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
bool hash_matcher::visit_hits_at(std::string_view text, std::size_t at, Visit& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size() - at;
  std::uint64_t word = load_word(bytes + at, left);
  for (const width_class& keyed : classes_) {
    if (left < keyed.width) break;
    std::uint64_t hash = hash_of(word & keyed.key_mask);
    if (in_filter(keyed.filter, hash, keyed.filter_shift) &&
        !visit_bucket(keyed, top_bits(hash, keyed.bucket_shift), word, text, at, visit)) {
      return false;
    }
  }
  return true;
}

template <class Visit>
bool hash_matcher::visit_bucket(const width_class& keyed, std::uint32_t bucket, std::uint64_t word,
                                std::string_view text, std::size_t at, Visit& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size() - at;
  for (std::uint32_t i = keyed.bucket_start[bucket]; i < keyed.bucket_start[bucket + 1]; ++i) {
    const candidate& named = keyed.candidates[i];
    if ((word & named.head_mask) != named.head) continue;
    std::size_t size = literals_.name(named.literal).size();
    if (size > left) continue;
    if (size > word_bytes && std::memcmp(bytes + at + word_bytes, name_bytes_.data() + named.offset + word_bytes,
                                         size - word_bytes) != 0) {
      continue;
    }
    if (at > 0 && literals_.letter_test_drops(named.literal, bytes[at - 1])) continue;
    if (!visit(named.literal, at)) return false;
  }
  return true;
}

template <class Visit>
bool hash_matcher::for_each_hit(std::string_view text, std::size_t from, Visit&& visit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = from;
  if (at == 0 && !text.empty()) {
    if (may_begin_at(bytes, 0) && !visit_hits_at(text, 0, visit)) return false;
    at = 1;
  }
  position_filter positions(letters_hits_may_follow_, first_byte_cover_);
  for (; at + 64 <= text.size(); at += 64) {
    std::uint64_t candidates = positions.candidates_of_64(bytes + at);
    // Through the filters without a branch per position: the outcome of
    // each is as good as random, and a wrong guess costs more than the test.
    std::uint64_t passed = 0;
    for (const prefilter& keyed : prefilters_) {
      for (std::uint64_t bits = candidates; bits != 0; bits &= bits - 1) {
        auto offset = static_cast<unsigned>(std::countr_zero(bits));
        std::uint64_t key = load_word(bytes + at + offset, text.size() - at - offset) & keyed.key_mask;
        passed |= std::uint64_t{in_filter(keyed.filter, hash_of(key), keyed.shift)} << offset;
      }
    }
    for (; passed != 0; passed &= passed - 1) {
      if (!visit_hits_at(text, at + static_cast<std::size_t>(std::countr_zero(passed)), visit)) return false;
    }
  }
  for (; at < text.size(); ++at) {
    if (may_begin_at(bytes, at) && !visit_hits_at(text, at, visit)) return false;
  }
  return true;
}

bool hash_matcher::scan_window(std::string_view window, std::size_t first_line, hit_sink& sink) const {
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
