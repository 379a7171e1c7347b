// Micro-benchmarks of the engines on the workload that bench/workload.sh
// builds: one block of C text per scan, many small sources one after
// another (a tree of small files), the build of each engine (start-up), and
// the writing of report lines. engine_choice.cpp's figures come from here.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/engines/hash_matcher.h"
#include "scanner/engines/plain_matcher.h"
#include "scanner/engines/vectorscan_matcher.h"
#include "scanner/input/text_file.h"
#include "scanner/report/output_stream.h"
#include "scanner/report/report_line_writer.h"
#include "scanner/rules/rule_loader.h"

namespace {

using namespace velmir;

// Prepares rules, text and sinks ahead of each timed loop, so that only the scan, the engine build
// or the line writing is measured; start_up alone also parses the rules inside its loop. A
// benchmark's argument is its rule count and picks the file, so 500 reads rules-500.ini. The
// engine number captured at registration goes to make_engine. When a file is missing or empty, the
// benchmark is marked as skipped and returns before its loop.
constexpr std::size_t block_size = 1 << 20;

// VELMIR_BENCH_WORK has to be a string literal, because the error text in read_work_file joins it
// to the literal beside it.
std::string work_file(const std::string& name) { return std::string(VELMIR_BENCH_WORK) + "/" + name; }

// The text of a workload file, or empty after telling the benchmark why.
std::string read_work_file(benchmark::State& state, const std::string& name) {
  std::string text;
  if (read_whole_text_file(work_file(name).c_str(), text, unsized_rule_file_limit) != whole_file_status::ok || text.empty()) {
    state.SkipWithError(("missing " + work_file(name) + "; run bench/workload.sh " VELMIR_BENCH_WORK).c_str());
  }
  return text;
}

bool load_rules(benchmark::State& state, std::size_t count, rule_table& table) {
  std::string text = read_work_file(state, "rules-" + std::to_string(count) + ".ini");
  return !text.empty() && load_rules_from_text(text, table) == load_status::loaded;
}

// Whole lines of about one block from the start of the 10 MB corpus.
std::string first_block(benchmark::State& state) {
  std::string corpus = read_work_file(state, "corpus-10.c");
  // The search goes backwards from index 1048576, and the + 1 keeps the newline found: a corpus of
  // "ab\ncd" gives "ab\n". Without any newline, npos + 1 wraps to 0 and the block is empty, which
  // scan_block checks for.
  return corpus.substr(0, corpus.rfind('\n', block_size) + 1);
}

struct counting_sink final : hit_sink {
  std::size_t hits = 0;
  bool on_hit(std::size_t, std::size_t, std::size_t) override {
    ++hits;
    return true;
  }
};

std::unique_ptr<matcher> make_engine(int engine, const rule_table& table) {
  switch (engine) {
    case 0: return std::make_unique<plain_matcher>(table);
    case 1: return std::make_unique<hash_matcher>(table);
    default: return vectorscan_matcher::build(table);
  }
}

void scan_block(benchmark::State& state, int engine) {
  rule_table table;
  if (!load_rules(state, static_cast<std::size_t>(state.range(0)), table)) return;
  std::string block = first_block(state);
  if (block.empty()) return;
  std::unique_ptr<matcher> scanner = make_engine(engine, table);
  counting_sink sink;
  for (auto _ : state) {
    scanner->scan(block, sink);
    benchmark::DoNotOptimize(sink.hits);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
  // The sink is never reset between passes, so its total is divided by the passes: 3 hits in each
  // of 1000 passes make 3000 / 1000 = 3.
  state.counters["hits_per_block"] = static_cast<double>(sink.hits) / static_cast<double>(state.iterations());
}

// The first 4 MB of the 10 MB corpus cut into sources of whole lines of
// about range(1) bytes each, all scanned once per iteration: what an engine
// costs a source beyond its bytes shows in the rate of small ones.
void scan_small_sources(benchmark::State& state, int engine) {
  rule_table table;
  if (!load_rules(state, static_cast<std::size_t>(state.range(0)), table)) return;
  const std::string corpus = read_work_file(state, "corpus-10.c");
  if (corpus.empty()) return;
  const std::string_view text = std::string_view(corpus).substr(0, corpus.rfind('\n', 4 << 20) + 1);
  const auto source_size = static_cast<std::size_t>(state.range(1));
  std::vector<std::string_view> sources;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', std::min(at + source_size, text.size()) - 1);
    sources.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  std::unique_ptr<matcher> scanner = make_engine(engine, table);
  counting_sink sink;
  for (auto _ : state) {
    for (std::string_view source : sources) scanner->scan(source, sink);
    benchmark::DoNotOptimize(sink.hits);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["sources"] = static_cast<double>(sources.size());
}

void build_engine(benchmark::State& state, int engine) {
  rule_table table;
  if (!load_rules(state, static_cast<std::size_t>(state.range(0)), table)) return;
  // The engine is a temporary that dies at the end of each pass, so the figure includes its
  // destruction as well as its build.
  for (auto _ : state) benchmark::DoNotOptimize(make_engine(engine, table));
}

// What a run does before its first block: load the rules and build the
// engine that small sources get.
void start_up(benchmark::State& state) {
  std::string rules = read_work_file(state, "rules-" + std::to_string(state.range(0)) + ".ini");
  if (rules.empty()) return;
  for (auto _ : state) {
    rule_table table;
    table.reserve(rule_table_capacity);
    load_rules_from_text(rules, table);
    benchmark::DoNotOptimize(hash_matcher(table));
  }
}

void write_report_lines(benchmark::State& state) {
  rule_table table;
  if (!load_rules(state, 50, table)) return;
  int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  descriptor_sink sink(null_device);
  output_stream out(sink);
  const report_rules rules(table);
  report_line_writer writer("/usr/include/some/header.h", rules, out);
  std::size_t line = 0;
  for (auto _ : state) {
    ++line;
    writer.on_hit(line, line % table.size(), line % 80 + 1);
  }
  out.flush();
  ::close(null_device);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK_CAPTURE(scan_block, plain, 0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_block, hash, 1)->Arg(50)->Arg(500)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_block, vectorscan, 2)->Arg(50)->Arg(500)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_small_sources, hash, 1)
    ->ArgsProduct({{50, 500, 4999}, {256, 4 << 10, 64 << 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_small_sources, vectorscan, 2)
    ->ArgsProduct({{50, 500, 4999}, {256, 4 << 10, 64 << 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build_engine, hash, 1)->Arg(50)->Arg(500)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build_engine, vectorscan, 2)->Arg(50)->Arg(500)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK(start_up)->Arg(50)->Arg(500)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK(write_report_lines);

BENCHMARK_MAIN();
