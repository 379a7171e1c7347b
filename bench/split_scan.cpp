// split_scan RULES SOURCE THREADS: the report of `velmir RULES SOURCE`,
// with the source scanned by THREADS threads, for bench/split_scan.sh.
// velmir's command line takes no more than its two files.
#include <cstdio>
#include <cstdlib>

#include "scanner/program_end.h"
#include "scanner/report/output_sink.h"
#include "scanner/rule_run.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[3]) < 1) {
    std::fputs("usage: split_scan RULES SOURCE THREADS\n", stderr);
    return 2;
  }
  velmir::scan_options options;
  options.threads = std::atoi(argv[3]);
  velmir::descriptor_sink out(fileno(stdout));
  const velmir::scan_result result =
      velmir::rule_run::load(argv[1]).scan(velmir::source::file(argv[2]), out, options);
  const int close_error = result.outcome == velmir::scan_outcome::completed ? out.close() : 0;
  return velmir::end_as_program(result, close_error);
}
