// Fuzzes the rule file loader with the scan. One input holds a rule file and
// a source file, split at the line "--- source ---" (without it, the same
// bytes serve as both). The whole program's bytes must equal those of the
// plain engine, and so must every engine's, with its limits made tiny or
// not, whether the source arrives in one block or in many small ones, and
// the scan's split among threads in pieces that put seams everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scanner/driver.h"
#include "scanner/engines/hash_matcher.h"
#include "scanner/engines/matcher.h"
#include "scanner/engines/plain_matcher.h"
#if VELMIR_HAVE_VECTORSCAN
#include "scanner/engines/vectorscan_matcher.h"
#endif
#include "scanner/report/output_stream.h"
#include "scanner/rules/rule_loader.h"
#include "scanner/rules/rule_table.h"
#include "scanner/source_scan.h"
#include "scanner/split/split_scan.h"
#include "tests/scanner/engines/engine_run.h"

#include "fuzz_check.h"
#include "memory_file.h"

namespace {

using velmir_fuzz::check;
using velmir_fuzz::memory_file;

constexpr std::string_view source_separator = "\n--- source ---\n";

struct split_input {
  std::string_view rules, source;
};

split_input split(std::string_view data) {
  std::size_t at = data.find(source_separator);
  if (at == std::string_view::npos) return {data, data};
  return {data.substr(0, at), data.substr(at + source_separator.size())};
}

struct program_run {
  int status;
  std::string out;
};

program_run run_whole_program(const memory_file& rules, const memory_file& source) {
  memory_file out;
  velmir::descriptor_sink sink(out.fd());
  const char* args[] = {rules.path().c_str(), source.path().c_str()};
  velmir::scan_result result = velmir::run_scanner(args, sink);
  check(result.outcome == velmir::scan_outcome::completed, "the output reaches a memory file");
  return {result.exit_status, out.contents()};
}

// The program's own scan of the source, with the engine it chooses, here
// through an output buffer of a few bytes.
std::string scan_as_program(const velmir::rule_table& table, const memory_file& source,
                            std::size_t block_size, std::size_t buffer_size) {
  memory_file out;
  velmir::descriptor_sink sink(out.fd());
  velmir::output_stream stream(sink, buffer_size);
  const velmir::engine_set engines(table);
  const velmir::report_rules rules(table);
  check(velmir::scan_source_file(source.path().c_str(), source.path().c_str(), engines, rules, stream, block_size) ==
            velmir::scan_status::scanned,
        "the source scans");
  check(stream.flush(), "the output reaches a memory file");
  return out.contents();
}

// Three threads, pieces of `piece_size` bytes, each piece's report held
// one block at a time before its turn.
std::string split_scan(const velmir::matcher& engine, const velmir::rule_table& table, const velmir::source& from,
                       std::size_t piece_size) {
  std::string out;
  velmir::memory_sink sink(out);
  velmir::output_stream stream(sink, 7);
  const velmir::report_rules rules(table);
  const velmir::scan_options options{.threads = 3, .split_from = 0, .piece_size = piece_size, .held_bytes = 1};
  check(velmir::scan_split(from, &engine, rules, stream, options) == velmir::scan_status::scanned, "the split source scans");
  check(stream.flush(), "the output reaches memory");
  return out;
}

void check_entries(const velmir::rule_table& table) {
  check(table.size() <= velmir::rule_table_capacity, "the table holds at most 5000 entries");
  for (const velmir::rule_entry& entry : table) {
    const std::string& name = entry.name;
    check(!name.empty(), "no entry has an empty name");
    check(name.front() != ' ' && name.front() != '\t', "blanks before a name are dropped");
    check(name.find_first_of(std::string_view("=\n\0", 3)) == std::string::npos,
          "a name holds no '=', newline or byte 0");
    check(entry.text.find_first_of(std::string_view(";\n\0", 3)) == std::string::npos,
          "a text holds no ';', newline or byte 0");
  }
}

// The engines to compare, also with the limits that send work down their
// other paths (hits held at once, bytes per library call) made tiny. The
// Vectorscan engine is left out where the library cannot build it or the
// build has none.
using engine_maker = std::unique_ptr<velmir::matcher> (*)(const velmir::rule_table&);
const engine_maker engine_makers[] = {
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return std::make_unique<velmir::plain_matcher>(table);
    },
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return std::make_unique<velmir::hash_matcher>(table);
    },
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return std::make_unique<velmir::hash_matcher>(table, 3);
    },
#if VELMIR_HAVE_VECTORSCAN
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return velmir::vectorscan_matcher::build(table);
    },
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return velmir::vectorscan_matcher::build(table, 40);
    },
    [](const velmir::rule_table& table) -> std::unique_ptr<velmir::matcher> {
      return velmir::vectorscan_matcher::build(table, velmir::max_scan_window, 5);
    },
#endif
};

constexpr std::size_t block_sizes[] = {1, 2, 3, 7, 64, 4096};

void check_failed_load(const program_run& run, const memory_file& rules,
                       const velmir::rule_table& table, velmir::load_status loaded) {
  check(loaded != velmir::load_status::loaded, "the program fails only on rules that do not load");
  std::string message = "Error Loading VELMIR.INI. Tried " + rules.path() + ".\r\n";
  if (loaded == velmir::load_status::table_full) {
    check(table.size() == velmir::rule_table_capacity, "a full table holds 5000 entries");
    message = "Error.  Max Items for INI is 5000.\r\n" + message;
  }
  if (run.out != message) velmir_fuzz::fail_differs("the load failure message", message, run.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  split_input input = split({reinterpret_cast<const char*>(data), size});
  memory_file rules(input.rules);
  memory_file source(input.source);

  program_run run = run_whole_program(rules, source);
  velmir::rule_table table;
  velmir::load_status loaded = velmir::load_rule_file(rules.path().c_str(), table);
  if (run.status != velmir::exit_completed) {
    check(run.status == velmir::exit_usage_or_rules, "a run ends with status 0 or 1");
    check_failed_load(run, rules, table, loaded);
    return 0;
  }
  check(loaded == velmir::load_status::loaded, "a completed run had its rules loaded");
  check_entries(table);

  velmir::plain_matcher plain(table);
  const std::string expected =
      velmir::test::report_of(&plain, table, source.path(), velmir::default_block_size);
  if (run.out != expected) velmir_fuzz::fail_differs("the program writes the plain engine's bytes", expected, run.out);
  for (std::size_t buffer_size : {1, 7}) {
    std::string out = scan_as_program(table, source, 1, buffer_size);
    if (out != expected) velmir_fuzz::fail_differs("the program's scan in small blocks and buffers", expected, out);
  }
  // The program builds no engine for an empty table.
  if (table.empty()) return 0;
  const std::string& path = source.path();
  for (const velmir::source& from : {velmir::source::file(path.c_str()), velmir::source::in_memory(path.c_str(), input.source)}) {
    for (std::size_t piece_size : {3, 64}) {
      std::string out = split_scan(plain, table, from, piece_size);
      if (out != expected) velmir_fuzz::fail_differs("the scan split among threads writes the same bytes", expected, out);
    }
  }
  for (engine_maker make : engine_makers) {
    // One engine for all block sizes: nothing may carry over between blocks.
    std::unique_ptr<velmir::matcher> engine = make(table);
    if (!engine) continue;
    for (std::size_t block_size : block_sizes) {
      std::string out = velmir::test::report_of(engine.get(), table, source.path(), block_size);
      if (out != expected) velmir_fuzz::fail_differs("every engine writes the plain engine's bytes", expected, out);
    }
  }
  return 0;
}
