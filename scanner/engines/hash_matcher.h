// A multi-name search that is cheap to build: a position is only looked at
// where a hit could be kept (not right behind a letter) and where some name
// begins with its byte; then only where a coarse filter of the names' first
// bytes (key_filter.h) lets it through; then only for each class of names
// whose own, finer filter may hold its first bytes (as many as the class is
// keyed by). Only there are the names of that class's bucket compared
// whole. Building it takes microseconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scanner/engines/hit_line_locator.h"
#include "scanner/engines/key_filter.h"
#include "scanner/engines/line_hits.h"
#include "scanner/engines/literal_set.h"
#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

namespace velmir {

class hash_matcher final : public matcher {
 public:
  // held_hits: how many hits of one line are held before it is worked
  // through in several passes instead.
  explicit hash_matcher(const rule_table& table, std::size_t held_hits = max_held_hits);

  counted_lines scan(std::string_view block, hit_sink& sink) const override;

  // Like scan, with the lines of `window` numbered from `first_line`. False
  // when the sink stopped it.
  bool scan_window(std::string_view window, std::size_t first_line, hit_sink& sink) const {
    counted_lines counted;
    return scan_window(window, first_line, sink, counted);
  }

 private:
  // A name as its bucket holds it: up to eight bytes are compared as one
  // word before any byte of the name itself is read.
  struct candidate {
    std::uint64_t head;       // the first eight bytes, as far as the name goes
    std::uint64_t head_mask;  // the bytes of `head` that belong to the name
    std::size_t offset;       // of the name in name_bytes_
    std::size_t size;
    std::uint32_t literal;
  };
  // The names keyed by their first `width` bytes: those of 1 to 3 bytes by
  // all of them, those of 4 to 7 bytes by 4, longer ones by 8.
  struct width_class {
    std::size_t width;
    std::uint64_t key_mask;  // selects the first `width` bytes of an 8-byte load
    unsigned bucket_shift;   // brings the hash down to the number of buckets
    key_filter filter;
    std::vector<std::uint32_t> bucket_start;
    std::vector<candidate> candidates;  // by bucket
  };
  void add_prefilter(std::size_t width, const std::vector<std::uint32_t>& literals);
  void add_class(std::size_t width, const std::vector<std::uint32_t>& literals);
  void cover_first_bytes();
  bool may_begin_at(const unsigned char* text, std::size_t at) const {
    return (at == 0 || hit_may_follow_[text[at - 1]]) && begins_name_[text[at]];
  }
  // Calls visit(literal, start) for each hit in text from `from` on that
  // the letter test keeps, by start, until visit returns false. False when
  // stopped.
  template <class Visit>
  bool for_each_hit(std::string_view text, std::size_t from, Visit&& visit) const;
  // Calls visit for the hits at those of the 64 positions from `at` that
  // `candidates` holds (bit i: at + i) and the coarse filters let through.
  template <class Visit>
  [[gnu::always_inline]] bool visit_candidates(std::string_view text, std::size_t at, std::uint64_t candidates,
                                               Visit& visit) const;
  template <class Visit>
  [[gnu::always_inline]] bool visit_hits_at(std::string_view text, std::size_t at, Visit& visit) const;
  // The rarer last step: the names of one bucket, compared whole.
  template <class Visit>
  [[gnu::noinline]] bool visit_bucket(const width_class& keyed, std::uint32_t bucket, std::uint64_t word,
                                      std::string_view text, std::size_t at, Visit& visit) const;
  bool scan_window(std::string_view window, std::size_t first_line, hit_sink& sink, counted_lines& counted) const;
  bool scan_crowded_line(std::string_view window, const hit_line_locator::line& line, hit_sink& sink) const;

  literal_set literals_;
  std::string name_bytes_;  // every name once, side by side, for the compare
  std::vector<width_class> classes_;
  // The first, coarser look: one filter for the names of 4 bytes or more,
  // by their first 4 bytes, and one for each class of shorter names.
  std::vector<coarse_filter> prefilters_;
  std::array<bool, 256> hit_may_follow_{};  // by byte: may the letter test keep a hit right behind it
  std::array<bool, 256> begins_name_{};
  // A few ranges of bytes, each as its first byte and its width less one,
  // that hold every first byte of a name.
  std::vector<std::pair<unsigned char, unsigned char>> first_byte_cover_;
  std::vector<unsigned char> letters_hits_may_follow_;
  std::size_t held_hits_;
};

}  // namespace velmir
