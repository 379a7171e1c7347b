/*
 * Builds the chain of checks for a run and settles the baseline after it. The constructor starts
 * reading the accepted baseline, make() waits for it and assembles the gate, finish() reports
 * stale entries and writes the new baseline, and summarize() prints the counts. They are to be
 * called in that order: summarize() needs the gate that make() built and the written_ that
 * finish() sets.
 */
#include "host/gate/run_gate.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "host/error/terminal_text.h"
#include "host/gate/baseline_file.h"
#include "host/gate/diff_check.h"
#include "host/gate/allow_names_check.h"
#include "host/platform/file_access.h"
#include "host/gate/run_summary.h"
#include "host/gate/allow_check.h"

namespace velmir::host {
namespace {

// With --report-unused-allows, each warning goes to standard error after
// the hits before it.
std::function<void(const std::string&)> unused_allow_warning(const host_options& options) {
  if (!options.report_unused_allows) return {};
  return [on_terminal = platform::is_terminal(stderr)](const std::string& warning) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", shown(warning, on_terminal).c_str());
  };
}

}  // namespace

run_gate::run_gate(const host_options& options) : options_(options) {
  // The library may start a thread or put the read off; a deferred read runs inside get(), on the
  // thread that calls make().
  if (!options.baseline.empty())
    reading_baseline_ = std::async(std::launch::async | std::launch::deferred, read_baseline, options.baseline);
}

result<hit_gate*> run_gate::make(const changed_lines* changes) {
  std::optional<baseline_entries> accepted;
  // Not valid when no baseline was named. get() uses the future up, so the entries can be
  // collected once.
  if (reading_baseline_.valid()) {
    result<baseline_entries> read = reading_baseline_.get();
    if (!read.ok()) return read.error();
    accepted = std::move(read.value());
  }
  if (!options_.write_baseline.empty())
    if (host_status why = check_baseline_target(options_.write_baseline, options_.rules)) return *why;
  // Also tells the gate to hash the hits' lines, a cost that a run without a baseline is spared.
  const bool with_baseline = accepted || !options_.write_baseline.empty();
  gate_ = std::make_unique<hit_gate>(with_baseline);
  // The first check to hold a hit ends the chain, so a hit held by either of these two never
  // reaches the baseline check.
  gate_->add(std::make_unique<allow_names_check>());
  gate_->add(std::make_unique<allow_check>(unused_allow_warning(options_)));
  if (with_baseline) {
    auto check = std::make_unique<baseline_check>(std::move(accepted));
    // A plain pointer for finish() and summarize(); the gate owns the check, so it is good as long
    // as gate_ is.
    baseline_ = check.get();
    gate_->add(std::move(check));
  }
  // Last, so that the baseline's entries of unchanged lines count as
  // matched, not as stale.
  if (changes != nullptr) gate_->add(std::make_unique<diff_check>(*changes));
  return gate_.get();
}

bool run_gate::finish(bool run_failed, const baseline_check::gone_file_test& gone) {
  if (baseline_ == nullptr) return true;
  // One stale entry reads "1 baseline entry no longer matches", three read "3 baseline entries no
  // longer match".
  if (const std::int64_t stale = baseline_->unmatched(gone); stale > 0)
    std::fprintf(stderr, "velmir-host: %lld baseline %s no longer match%s%s\n", static_cast<long long>(stale),
                 stale == 1 ? "entry" : "entries", stale == 1 ? "es" : "",
                 options_.write_baseline.empty() ? "" : ", dropped");
  if (options_.write_baseline.empty()) return true;
  // A run with errors may have missed hits, and a baseline made from it would lack their entries.
  if (run_failed) {
    report_error(host_error("the baseline " + options_.write_baseline + " was not written: the run had errors"));
    return false;
  }
  if (const host_status why = write_baseline(options_.write_baseline, baseline_->to_write(gone))) {
    report_error(*why);
    return false;
  }
  // Set only after the write succeeded, so that the summary can tell a written baseline from one
  // that was refused or failed.
  written_ = true;
  return true;
}

void run_gate::summarize(std::size_t files_checked, std::size_t hits_reported) const {
  if (!options_.summary && !platform::is_terminal(stderr)) return;
  // Without --baseline, the hits the baseline takes are written, not held back as known.
  baseline_role role = baseline_role::holds_back;
  if (baseline_ != nullptr && baseline_->records()) role = written_ ? baseline_role::written : baseline_role::not_written;
  std::fprintf(stderr, "%s\n",
               summary_line({files_checked, hits_reported, gate_->held_back(hold_reason::baseline),
                             gate_->held_back(hold_reason::diff), gate_->held_back(hold_reason::suppression), role})
                   .c_str());
}

}  // namespace velmir::host
