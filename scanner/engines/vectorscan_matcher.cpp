#include "scanner/engines/vectorscan_matcher.h"

#include <hs/hs.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "scanner/input/byte_count.h"

namespace velmir {

namespace {

// What the match callback needs; one per call of the library.
struct scan_state {
  const unsigned char* window;
  const literal_set& literals;
  std::vector<std::uint64_t>& found;
  std::size_t held_hits;
  unsigned long long last_end = 0;
  bool out_of_order = false;
  bool out_of_memory = false;
};

int on_match(unsigned int literal, unsigned long long, unsigned long long end, unsigned int, void* context) {
  auto& state = *static_cast<scan_state*>(context);
  std::size_t start = end - state.literals.name(literal).size();
  if (start > 0 && state.literals.letter_test_drops(literal, state.window[start - 1])) return 0;
  // Too many to hold: stop, and the caller searches this window another way.
  if (state.found.size() == state.held_hits) return 1;
  // Matches come by their end; should one not, they are sorted afterwards.
  if (end < state.last_end) state.out_of_order = true;
  state.last_end = end;
  // No exception may unwind through the library's frames: stop it, and the
  // caller throws once it has returned.
  try {
    state.found.push_back(std::uint64_t{start} << 32 | literal);
  } catch (const std::bad_alloc&) {
    state.out_of_memory = true;
    return 1;
  }
  return 0;
}

}  // namespace

std::unique_ptr<vectorscan_matcher> vectorscan_matcher::build(const rule_table& table, std::size_t window,
                                                              std::size_t held_hits) {
  literal_set literals(table);
  std::vector<const char*> expressions;
  std::vector<std::size_t> lengths;
  std::vector<unsigned int> ids;
  std::vector<one_byte_name> one_byte_names;
  for (std::uint32_t literal = 0; literal < literals.size(); ++literal) {
    const std::string_view name = literals.name(literal);
    // With a name of one byte in its database, the library (5.4.9 here)
    // misses hits of every name in buffers past some 64 bytes; those names
    // are found with memchr instead.
    if (name.size() == 1) {
      one_byte_names.push_back({static_cast<unsigned char>(name.front()), literal});
      continue;
    }
    expressions.push_back(name.data());
    lengths.push_back(name.size());
    ids.push_back(literal);
  }
  database_ptr database;
  scratch_ptr scratch;
  if (!ids.empty()) {
    // No flags: every occurrence of every literal is wanted, overlaps too.
    std::vector<unsigned int> flags(ids.size(), 0);
    hs_database_t* compiled = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                             static_cast<unsigned int>(ids.size()), HS_MODE_BLOCK, nullptr, &compiled,
                             &error) != HS_SUCCESS) {
      hs_free_compile_error(error);
      return nullptr;
    }
    database.reset(compiled);
    hs_scratch_t* allocated = nullptr;
    if (hs_alloc_scratch(database.get(), &allocated) != HS_SUCCESS) return nullptr;
    scratch.reset(allocated);
  }
  window = std::clamp<std::size_t>(window, 1, max_scan_window);
  return std::unique_ptr<vectorscan_matcher>(new vectorscan_matcher(table, std::move(literals), std::move(database),
                                                                    std::move(scratch), std::move(one_byte_names),
                                                                    window, held_hits));
}

vectorscan_matcher::vectorscan_matcher(const rule_table& table, literal_set literals, database_ptr database,
                                       scratch_ptr scratch, std::vector<one_byte_name> one_byte_names,
                                       std::size_t window, std::size_t held_hits)
    : table_(table),
      literals_(std::move(literals)),
      database_(std::move(database)),
      scratch_(std::move(scratch)),
      one_byte_names_(std::move(one_byte_names)),
      window_(window),
      held_hits_(held_hits) {}

void vectorscan_matcher::free_database::operator()(hs_database* database) const { hs_free_database(database); }

void vectorscan_matcher::free_scratch::operator()(hs_scratch* scratch) const { hs_free_scratch(scratch); }

vectorscan_matcher::scratch_ptr vectorscan_matcher::take_scratch() const {
  {
    std::lock_guard lock(idle_scratch_mutex_);
    if (!idle_scratch_.empty()) {
      scratch_ptr taken = std::move(idle_scratch_.back());
      idle_scratch_.pop_back();
      return taken;
    }
  }
  hs_scratch_t* copied = nullptr;
  if (hs_clone_scratch(scratch_.get(), &copied) != HS_SUCCESS) return nullptr;
  return scratch_ptr(copied);
}

void vectorscan_matcher::give_back(scratch_ptr scratch) const {
  std::lock_guard lock(idle_scratch_mutex_);
  try {
    idle_scratch_.push_back(std::move(scratch));
  } catch (const std::bad_alloc&) {
    // Not kept: the next scan makes another copy.
  }
}

// The scratch space of one call of scan, given back however the call ends.
class vectorscan_matcher::lent_scratch {
 public:
  explicit lent_scratch(const vectorscan_matcher& owner) : owner_(owner) {
    if (owner.scratch_) scratch_ = owner.take_scratch();
  }
  ~lent_scratch() {
    if (scratch_) owner_.give_back(std::move(scratch_));
  }
  lent_scratch(const lent_scratch&) = delete;
  lent_scratch& operator=(const lent_scratch&) = delete;

  hs_scratch_t* get() const { return scratch_.get(); }

 private:
  const vectorscan_matcher& owner_;
  scratch_ptr scratch_;
};

struct vectorscan_matcher::scan_call {
  hs_scratch_t* scratch;             // null when all names are of one byte
  std::vector<std::uint64_t> found;  // start << 32 | literal, from one library call
  hit_line_locator locator;
  std::string ended;                 // a window that does not end a line, with a '\n' behind it
};

counted_lines vectorscan_matcher::scan(std::string_view block, hit_sink& sink) const {
  const lent_scratch scratch(*this);
  // No room for a copy: the hash engine, which needs none, takes the block.
  if (scratch_ && !scratch.get()) return fallback().scan(block, sink);
  scan_call call{scratch.get(), {}, hit_line_locator(literals_), {}};
  counted_lines counted;  // the lines before the window being scanned
  while (!block.empty()) {
    std::string_view window = block;
    if (window.size() > window_) {
      std::size_t cut = block.rfind('\n', window_ - 1);
      if (cut == std::string_view::npos) {
        // A single line longer than one call can take.
        std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end == std::string_view::npos ? end : end + 1);
        if (!fallback().scan_window(line, counted.newlines, sink)) return counted;
        block.remove_prefix(line.size());
        if (end != std::string_view::npos) counted = {counted.offset + line.size(), counted.newlines + 1};
        continue;
      }
      window = block.substr(0, cut + 1);
    }
    counted_lines in_window;
    if (!scan_window(window, counted.newlines, sink, call, in_window)) return counted;
    block.remove_prefix(window.size());
    if (block.empty()) return {counted.offset + in_window.offset, counted.newlines + in_window.newlines};
    counted = {counted.offset + window.size(), counted.newlines + count_byte(window, '\n')};
  }
  return counted;
}

bool vectorscan_matcher::scan_window(std::string_view window, std::size_t first_line, hit_sink& sink,
                                     scan_call& call, counted_lines& counted) const {
  counted = {};
  std::vector<std::uint64_t>& found = call.found;
  found.clear();
  // The library (5.4.9 here) now and then misses a match that ends at the
  // last byte of its buffer. A '\n', which no name holds, behind a window
  // that does not end with one puts every match before the buffer's end.
  std::string_view searched = window;
  if (!window.empty() && window.back() != '\n') {
    call.ended.assign(window);
    call.ended.push_back('\n');
    searched = call.ended;
  }
  scan_state state{reinterpret_cast<const unsigned char*>(searched.data()), literals_, found, held_hits_};
  // Stopped for holding too many hits, or failed: nothing of this window
  // has gone out yet, so the hash engine searches it whole.
  if (database_ && hs_scan(database_.get(), searched.data(), static_cast<unsigned int>(searched.size()), 0,
                           call.scratch, on_match, &state) != HS_SUCCESS) {
    if (state.out_of_memory) throw std::bad_alloc();
    return fallback().scan_window(window, first_line, sink);
  }
  if (!find_one_byte_names(window, found)) return fallback().scan_window(window, first_line, sink);
  if (state.out_of_order || !one_byte_names_.empty()) std::sort(found.begin(), found.end());
  call.locator.begin(window, first_line, sink);
  for (std::uint64_t hit : found)
    if (!call.locator.add(static_cast<std::size_t>(hit >> 32), static_cast<std::uint32_t>(hit))) return false;
  counted = call.locator.counted();
  return call.locator.finish();
}

bool vectorscan_matcher::find_one_byte_names(std::string_view window, std::vector<std::uint64_t>& found) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
  const unsigned char* end = bytes + window.size();
  for (const one_byte_name& name : one_byte_names_) {
    for (const unsigned char* at = bytes; (at = static_cast<const unsigned char*>(
                                               std::memchr(at, name.byte, static_cast<std::size_t>(end - at))));
         ++at) {
      const std::size_t start = static_cast<std::size_t>(at - bytes);
      if (start > 0 && literals_.letter_test_drops(name.literal, bytes[start - 1])) continue;
      if (found.size() == held_hits_) return false;
      found.push_back(std::uint64_t{start} << 32 | name.literal);
    }
  }
  return true;
}

const hash_matcher& vectorscan_matcher::fallback() const {
  std::lock_guard lock(fallback_mutex_);
  if (!fallback_) fallback_ = std::make_unique<hash_matcher>(table_, held_hits_);
  return *fallback_;
}

}  // namespace velmir
