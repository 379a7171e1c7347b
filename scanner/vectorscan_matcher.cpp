#include "vectorscan_matcher.h"

#include <hs/hs.h>

#include <algorithm>
#include <utility>

#include "byte_count.h"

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
};

int on_match(unsigned int literal, unsigned long long, unsigned long long end, unsigned int, void* context) {
  auto& state = *static_cast<scan_state*>(context);
  std::size_t start = end - state.literals.name(literal).size();
  if (start > 0 && state.literals.passes_over(literal, state.window[start - 1])) return 0;
  // Too many to hold: stop, and the caller searches this window another way.
  if (state.found.size() == state.held_hits) return 1;
  // Matches come by their end; should one not, they are sorted afterwards.
  if (end < state.last_end) state.out_of_order = true;
  state.last_end = end;
  state.found.push_back(std::uint64_t{start} << 32 | literal);
  return 0;
}

}  // namespace

std::unique_ptr<vectorscan_matcher> vectorscan_matcher::build(const rule_table& table, std::size_t window,
                                                              std::size_t held_hits) {
  literal_set literals(table);
  std::vector<const char*> expressions;
  std::vector<std::size_t> lengths;
  std::vector<unsigned int> ids;
  for (std::uint32_t literal = 0; literal < literals.size(); ++literal) {
    expressions.push_back(literals.name(literal).data());
    lengths.push_back(literals.name(literal).size());
    ids.push_back(literal);
  }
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
  database_ptr database(compiled);
  hs_scratch_t* allocated = nullptr;
  if (hs_alloc_scratch(database.get(), &allocated) != HS_SUCCESS) return nullptr;
  scratch_ptr scratch(allocated);
  window = std::clamp<std::size_t>(window, 1, max_scan_window);
  return std::unique_ptr<vectorscan_matcher>(new vectorscan_matcher(
      table, std::move(literals), std::move(database), std::move(scratch), window, held_hits));
}

vectorscan_matcher::vectorscan_matcher(const rule_table& table, literal_set literals, database_ptr database,
                                       scratch_ptr scratch, std::size_t window, std::size_t held_hits)
    : table_(table),
      literals_(std::move(literals)),
      database_(std::move(database)),
      scratch_(std::move(scratch)),
      window_(window),
      held_hits_(held_hits) {}

void vectorscan_matcher::free_database::operator()(hs_database* database) const { hs_free_database(database); }

void vectorscan_matcher::free_scratch::operator()(hs_scratch* scratch) const { hs_free_scratch(scratch); }

// A library call needs scratch space that no other call uses at the same
// time; a copy per call lets several threads scan at once.
struct vectorscan_matcher::scan_call {
  scratch_ptr scratch;
  std::vector<std::uint64_t> found;  // start << 32 | literal, from one library call
  line_router router;
};

void vectorscan_matcher::scan(std::string_view block, hit_sink& sink) const {
  hs_scratch_t* copied = nullptr;
  if (hs_clone_scratch(scratch_.get(), &copied) != HS_SUCCESS) {
    // No room for a copy: the hash engine, which needs none, takes the block.
    fallback().scan_window(block, 0, sink);
    return;
  }
  scan_call call{scratch_ptr(copied), {}, line_router(literals_)};
  std::size_t first_line = 0;
  while (!block.empty()) {
    std::string_view window = block;
    if (window.size() > window_) {
      std::size_t cut = block.rfind('\n', window_ - 1);
      if (cut == std::string_view::npos) {
        // A single line longer than one call can take.
        std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end == std::string_view::npos ? end : end + 1);
        if (!fallback().scan_window(line, first_line, sink)) return;
        block.remove_prefix(line.size());
        ++first_line;
        continue;
      }
      window = block.substr(0, cut + 1);
    }
    if (!scan_window(window, first_line, sink, call)) return;
    block.remove_prefix(window.size());
    if (!block.empty()) first_line += count_byte(window, '\n');
  }
}

bool vectorscan_matcher::scan_window(std::string_view window, std::size_t first_line, hit_sink& sink,
                                     scan_call& call) const {
  std::vector<std::uint64_t>& found = call.found;
  found.clear();
  scan_state state{reinterpret_cast<const unsigned char*>(window.data()), literals_, found, held_hits_};
  if (hs_scan(database_.get(), window.data(), static_cast<unsigned int>(window.size()), 0, call.scratch.get(),
              on_match, &state) != HS_SUCCESS) {
    // Stopped for holding too many hits, or failed: nothing of this window
    // has gone out yet, so the hash engine searches it whole.
    return fallback().scan_window(window, first_line, sink);
  }
  if (state.out_of_order) std::sort(found.begin(), found.end());
  call.router.begin(window, first_line, sink);
  for (std::uint64_t hit : found)
    if (!call.router.add(static_cast<std::size_t>(hit >> 32), static_cast<std::uint32_t>(hit))) return false;
  return call.router.finish();
}

const hash_matcher& vectorscan_matcher::fallback() const {
  std::lock_guard lock(fallback_mutex_);
  if (!fallback_) fallback_ = std::make_unique<hash_matcher>(table_, held_hits_);
  return *fallback_;
}

}  // namespace velmir
