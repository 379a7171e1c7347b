// tree_scan [--unannounced] RULES LIST THREADS: scans every file named in
// LIST (a line of its size and path each, as find -printf '%s %p\n' writes
// them) with one rule_run from THREADS threads, as the
// host's in-process road does, and prints the number of report bytes and
// lines. It measures the scanner on many small files without the host's
// walk, filter and printing around it. The run is told the files' sizes in
// all before the scans, unless --unannounced.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scanner/report/output_sink.h"
#include "scanner/rule_run.h"

namespace {

struct totals {
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

totals scan_files(const velmir::rule_run& run, const std::vector<std::string>& paths, std::atomic<std::size_t>& next) {
  totals counted;
  std::string report;
  for (std::size_t at; (at = next.fetch_add(1)) < paths.size();) {
    report.clear();
    velmir::memory_sink sink(report);
    run.scan(velmir::source::file(paths[at].c_str()), sink);
    counted.bytes += report.size();
    for (char c : report) counted.lines += c == '\n';
  }
  return counted;
}

}  // namespace

int main(int argc, char** argv) {
  const bool announced = argc < 2 || std::string_view(argv[1]) != "--unannounced";
  if (!announced) --argc, ++argv;
  if (argc != 4 || std::atoi(argv[3]) < 1) {
    std::fputs("usage: tree_scan [--unannounced] RULES LIST THREADS\n", stderr);
    return 2;
  }
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);) {
    const std::size_t blank = line.find(' ');
    bytes += std::strtoull(line.c_str(), nullptr, 10);
    paths.push_back(line.substr(blank + 1));
  }
  const velmir::rule_run run = velmir::rule_run::load(argv[1]);
  if (announced) run.expect_bytes(bytes);
  const auto threads = static_cast<std::size_t>(std::atoi(argv[3]));
  std::atomic<std::size_t> next{0};
  std::vector<totals> counted(threads);
  std::vector<std::thread> scanning;
  for (std::size_t i = 1; i < threads; ++i)
    scanning.emplace_back([&, i] { counted[i] = scan_files(run, paths, next); });
  counted[0] = scan_files(run, paths, next);
  totals all;
  for (std::size_t i = 0; i < threads; ++i) {
    if (i > 0) scanning[i - 1].join();
    all.bytes += counted[i].bytes;
    all.lines += counted[i].lines;
  }
  std::printf("%zu files, %zu report bytes, %zu lines\n", paths.size(), all.bytes, all.lines);
  return 0;
}
