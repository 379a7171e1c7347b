// The search for large sources: every distinct name of two bytes or more
// compiled once into a Vectorscan literal database, and each block scanned
// in one call; names of one byte are found with memchr. The
// library reports every occurrence by where it ends; they are mapped back to
// lines and put in report order here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "scanner/engines/hash_matcher.h"
#include "scanner/engines/hit_line_locator.h"
#include "scanner/engines/line_hits.h"
#include "scanner/engines/literal_set.h"
#include "scanner/engines/matcher.h"
#include "scanner/rules/rule_table.h"

struct hs_database;
struct hs_scratch;

namespace velmir {

// The most bytes one call of the library takes.
inline constexpr std::size_t max_scan_window = std::numeric_limits<unsigned int>::max();

class vectorscan_matcher final : public matcher {
 public:
  // Null when the library cannot build the database for this table (such as
  // on a processor it does not support); `table` must outlive the matcher.
  // window: the most bytes scanned in one call; a longer line is searched by
  // the hash engine. held_hits: the most hits held from one call; a window
  // with more is searched again by the hash engine.
  static std::unique_ptr<vectorscan_matcher> build(const rule_table& table,
                                                   std::size_t window = max_scan_window,
                                                   std::size_t held_hits = max_held_hits);

  counted_lines scan(std::string_view block, hit_sink& sink) const override;

 private:
  struct free_database {
    void operator()(hs_database* database) const;
  };
  struct free_scratch {
    void operator()(hs_scratch* scratch) const;
  };
  using database_ptr = std::unique_ptr<hs_database, free_database>;
  using scratch_ptr = std::unique_ptr<hs_scratch, free_scratch>;
  struct one_byte_name {
    unsigned char byte;
    std::uint32_t literal;
  };

  vectorscan_matcher(const rule_table& table, literal_set literals, database_ptr database, scratch_ptr scratch,
                     std::vector<one_byte_name> one_byte_names, std::size_t window, std::size_t held_hits);

  struct scan_call;  // what one call of scan works with
  class lent_scratch;

  // Scratch space that no other scan uses meanwhile; null when there is no
  // room for it.
  scratch_ptr take_scratch() const;
  void give_back(scratch_ptr scratch) const;

  // False when the sink stopped it; `counted` as scan gives it, of the window.
  bool scan_window(std::string_view window, std::size_t first_line, hit_sink& sink, scan_call& call,
                   counted_lines& counted) const;
  // Adds the hits of the one-byte names to found; false when they are more
  // than can be held.
  bool find_one_byte_names(std::string_view window, std::vector<std::uint64_t>& found) const;
  const hash_matcher& fallback() const;

  const rule_table& table_;
  literal_set literals_;
  database_ptr database_;
  scratch_ptr scratch_;  // allocated once; scans work in copies of it
  // The copies that scans have given back: a scan takes one rather than
  // copy scratch_ again, so there are no more than scans ever ran at once.
  mutable std::mutex idle_scratch_mutex_;
  mutable std::vector<scratch_ptr> idle_scratch_;
  // Names of one byte, left out of the database; no database when all are.
  std::vector<one_byte_name> one_byte_names_;
  std::size_t window_;
  std::size_t held_hits_;
  mutable std::mutex fallback_mutex_;
  mutable std::unique_ptr<hash_matcher> fallback_;  // built at its first need
};

}  // namespace velmir
