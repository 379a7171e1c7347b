#include "host/run_host.h"

#include <cstdio>
#include <new>
#include <optional>

#include "host/gate/diff_check.h"
#include "host/walk/file_keys.h"
#include "host/services/filter_library.h"
#include "host/gate/hit_gate.h"
#include "host/error/host_error.h"
#include "host/services/host_services.h"
#include "host/services/worker_filters.h"
#include "host/road/in_process_road.h"
#include "host/process/interrupt_guard.h"
#include "host/print/report_outputs.h"
#include "host/output_flush.h"
#include "host/platform/file_access.h"
#include "host/process/private_dir.h"
#include "host/progress_line.h"
#include "host/road/rule_check.h"
#include "host/rules/rule_choice.h"
#include "host/gate/run_gate.h"
#include "host/road/spawned_road.h"
#include "host/walk/shard.h"
#include "host/walk/source_walk.h"

namespace velmir::host {
namespace {

constexpr int exit_clean = 0;
constexpr int exit_hits = 1;
constexpr int exit_trouble = 2;

host_status scanner_problem(const std::string& scanner) {
  platform::file_facts facts;
  if (const std::error_code error = platform::look_at(scanner, platform::links::followed, facts))
    return host_error("cannot find the scanner " + scanner + ": " + error.message());
  if (!platform::is_runnable(scanner)) return host_error("the scanner " + scanner + " is not an executable file");
  return std::nullopt;
}

struct run_totals {
  std::size_t files_checked = 0;
  std::size_t hits_reported = 0;
  bool texts = false;
  bool host_failed = false;
};

// Whether writing the message may reach the terminal that the progress
// line is on: standard error, where forms write plain texts, or standard
// output when that is a terminal too.
bool shows_on_terminal(const posted_message& message, bool out_is_terminal) {
  return out_is_terminal || message.type == posted_message::kind::text;
}

int scan_width(const host_options& options) {
  return options.jobs > 0 ? options.jobs : platform::usable_cores();
}

// The filter on the in-process road's workers, where more than one
// instance may run: the host's thread runs one, each worker one more.
std::unique_ptr<worker_filters> filters_on_workers(const host_options& options, bool in_process,
                                                   const private_dir& directory,
                                                   const std::vector<std::string>& sources) {
  const int width = scan_width(options);
  // Asked for, they run on every file; by default only while the host's
  // thread falls behind.
  const bool asked = options.filter_instances != 0;
  const int instances = asked ? options.filter_instances : width + 1;
  if (!in_process || instances < 2) return nullptr;
  return std::make_unique<worker_filters>(options.filter, std::min(instances - 1, width), asked, directory,
                                          sources);
}

// Velmir's own scanner, given its loaded rules, scans in the host's
// process; any scanner given with --scanner runs as a program per file.
std::unique_ptr<scan_road> make_road(const host_options& options, const velmir::rule_run* rules,
                                     const walked_sources& sources, const private_dir& directory,
                                     memory_captures& captures, worker_filters* on_workers) {
  const int width = scan_width(options);
  if (rules != nullptr)
    return std::make_unique<in_process_road>(*rules, sources.files, directory.captures(), directory.aliases(),
                                             width, captures, capture_memory_limit, sources.by_walk,
                                             on_workers, options.own_filter);
  return std::make_unique<spawned_road>(options.scanner, options.rules, sources.files, directory.captures(),
                                         directory.aliases(), width);
}

// rules: the loaded rules for the in-process road, null for a scanner
// program. keys: each file's path relative to the top of the work tree, as
// --diff and the baseline match it, or empty when no check needs them.
// The walk's errors were reported already, and make the run no success.
run_totals check_all(const host_options& options, const velmir::rule_run* rules,
                     const filter_library& filter, const walked_sources& walked,
                     const std::vector<std::string>& keys, const private_dir& directory, hit_gate& gate,
                     report_outputs& outputs) {
  const std::vector<std::string>& sources = walked.files;
  run_totals totals;
  totals.host_failed = !walked.errors.empty();
  host_context context;
  // Both end before the context, whose captures the road places; the road
  // first, whose workers run the filters.
  const std::unique_ptr<worker_filters> on_workers =
      filters_on_workers(options, rules != nullptr, directory, sources);
  const std::unique_ptr<scan_road> road =
      make_road(options, rules, walked, directory, context.captures, on_workers.get());
  for (const host_error& walk_error : walked.errors) outputs.note_host_error(walk_error);
  progress_line progress(stderr, platform::is_terminal(stderr), sources.size());
  const bool out_is_terminal = platform::is_terminal(stdout);
  const file_output_pace output_pace;
  context.drive_c = directory.drive_c();
  context.road = road.get();
  const auto report_run_errors = [&] {
    if (context.errors.empty()) return;
    progress.erase();
    for (const host_error& error : context.errors) {
      const host_error located(context.source + ": " + error.message());
      report_error(located);
      outputs.note_host_error(located);
    }
    totals.host_failed = true;
    context.errors.clear();
  };
  // Each message goes out as it is posted, after the errors that came before it.
  context.deliver = [&](const posted_message& message) {
    report_run_errors();
    const std::string_view key = keys.empty() ? message.file : std::string_view(keys[context.current_run]);
    if (!gate.passes(message, key, context.errors)) return;
    if (shows_on_terminal(message, out_is_terminal)) progress.erase();
    if (keys.empty()) {
      outputs.write(message);
    } else {
      posted_message keyed = message;
      keyed.key = key;
      outputs.write(keyed);
    }
    if (message.type == posted_message::kind::hit)
      ++totals.hits_reported;
    else
      totals.texts = true;
  };
  // A RUN that a worker made is told as if it were made here.
  const auto tell = [&context](file_run& ran) {
    for (recorded_message& message : ran.messages) {
      for (host_error& error : message.errors_before) context.errors.push_back(std::move(error));
      context.deliver(message.posted(context.source));
    }
    for (host_error& error : ran.errors_after) context.errors.push_back(std::move(error));
    context.out_of_memory = ran.out_of_memory;
    return ran.result;
  };
  const host_context_scope attached(context);
  bool output_failed = false;

  std::size_t runs = 0;
  for (std::size_t index = 0; index < sources.size() && !context.stop; ++index) {
    if (road->skips(index)) {
      progress.leave_out_one();
      continue;
    }
    if (road->holds_no_marker(index)) gate.expect_marker_free();
    progress.show(runs++);
    context.current_run = index;
    context.source = sources[index];
    context.capture_path.clear();
    context.capture_handle = -1;
    const std::unique_ptr<file_run> ran = on_workers ? on_workers->take(index) : nullptr;
    const int16_t result = ran ? tell(*ran) : filter.run(make_request(context, index));
    // The run's output may be incomplete: end as any failed allocation does.
    if (context.out_of_memory) throw std::bad_alloc();
    if (result != 1)
      context.errors.emplace_back("the filter's RUN returned " + std::to_string(result));
    ++totals.files_checked;
    // Its warnings of unused markers go to standard error.
    if (options.report_unused_allows) progress.erase();
    gate.file_done(context.source, keys.empty() ? std::string_view(context.source) : std::string_view(keys[index]),
                   context.errors);
    reclaim_leftovers(context);
    if (ran)
      for (host_error& error : ran->left_behind) context.errors.push_back(std::move(error));
    report_run_errors();
    if (const host_status why = output_pace.file_done()) {
      progress.erase();
      report_error(*why);
      totals.host_failed = true;
      output_failed = true;
      break;
    }
  }
  progress.erase();
  if (!output_failed) {
    const host_status finished = outputs.finish(totals.host_failed);
    if (const host_status why = flush_both_outputs()) {
      report_error(*why);
      totals.host_failed = true;
    }
    if (finished) {
      report_error(*finished);
      totals.host_failed = true;
    }
  }
  return totals;
}

// The files of this shard, with their keys alongside.
void keep_shard(shard_choice shard, walked_sources& walked, std::vector<std::string>& keys) {
  std::size_t kept = 0;
  for (std::size_t index = 0; index < walked.files.size(); ++index) {
    if (!in_shard(keys[index], shard)) continue;
    if (kept != index) {
      walked.files[kept] = std::move(walked.files[index]);
      walked.by_walk[kept] = walked.by_walk[index];
      keys[kept] = std::move(keys[index]);
    }
    ++kept;
  }
  walked.files.resize(kept);
  walked.by_walk.resize(kept);
  keys.resize(kept);
}

// The paths that name folders, which the run walks.
std::vector<std::string> folders_among(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    platform::file_facts facts;
    if (!platform::look_at(path, platform::links::followed, facts) && facts.kind == platform::file_kind::folder)
      folders.push_back(path);
  }
  return folders;
}

}  // namespace

int run_host(const host_options& given) {
  buffer_standard_output();
  if (const host_status why = interrupt_guard::start()) {
    report_error(*why);
    return exit_trouble;
  }
  const result<rule_choice> choice = choose_rules(given, platform::current_folder().value_or("."));
  if (!choice.ok()) {
    report_error(choice.error());
    return exit_trouble;
  }
  if (choice.value().note) report_error(host_error(*choice.value().note));
  host_options options = given;
  options.paths = choice.value().paths;
  run_gate gate(options);
  // No scanner named: velmir's own, in this process.
  const bool in_process = options.scanner.empty();
  if (const host_status why = in_process ? std::nullopt : scanner_problem(options.scanner)) {
    report_error(*why);
    return exit_trouble;
  }
  const result<std::unique_ptr<filter_library>> filter = filter_library::load(options.filter);
  if (!filter.ok()) {
    report_error(filter.error());
    return exit_trouble;
  }

  const result<std::unique_ptr<private_dir>> directory = private_dir::make();
  if (!directory.ok()) {
    report_error(directory.error());
    return exit_trouble;
  }
  // A scanner program writes every capture to a file, of a source it is
  // given by its alias where its path is long.
  for (const std::string& folder : {directory.value()->captures(), directory.value()->aliases()}) {
    if (const host_status why = in_process ? std::nullopt : directory.value()->make_folder(folder)) {
      report_error(*why);
      return exit_trouble;
    }
  }
  // Several rule files are joined into one in the private directory.
  const scanner_rules chosen = one_rule_file(choice.value().files, directory.value()->path() + "/rules.ini");
  if (!chosen.errors.empty()) {
    for (const host_error& problem : chosen.errors) report_error(problem);
    return exit_trouble;
  }
  options.rules = chosen.file;

  // The rule file is read once per run of the host.
  std::optional<velmir::rule_run> rules;
  if (in_process) rules.emplace(velmir::rule_run::load(options.rules.c_str()));
  const std::vector<host_error> problems =
      in_process ? check_loaded_rules(*rules, options.rules) : check_rule_file(options.scanner, options.rules);
  if (!problems.empty()) {
    for (const host_error& problem : problems) report_error(problem);
    return exit_trouble;
  }

  // Before the walk: a revision that git does not know ends the run with
  // nothing checked.
  std::optional<changes_since> changes;
  if (options.diff_base) {
    result<changes_since> loaded = changes_since_revision(*options.diff_base);
    if (!loaded.ok()) {
      report_error(loaded.error());
      return exit_trouble;
    }
    changes.emplace(std::move(loaded.value()));
  }

  // --jobs bounds the walk's folder reads and probes too, so that --jobs 1
  // keeps to one core; the in-process road's scans test the files as they
  // read them.
  const folder_listing listing = options.no_ignore ? folder_listing::plain : folder_listing::git_listing;
  std::vector<std::string> own_files = choice.value().files;
  own_files.insert(own_files.end(), {options.rules, options.baseline, options.write_baseline});
  for (const output_target& target : options.outputs) own_files.push_back(target.path);
  walked_sources walked =
      walk_sources(options.paths, files_left_out_of_walks(own_files),
                   options.jobs, listing, in_process ? binary_test::by_scan : binary_test::by_walk);

  // A baseline that cannot be read stops the run before anything is checked.
  const result<hit_gate*> made = gate.make(changes ? &changes->lines : nullptr);
  if (!made.ok()) {
    report_error(made.error());
    return exit_trouble;
  }
  for (const host_error& walk_error : walked.errors) report_error(walk_error);

  std::vector<std::string> keys;
  baseline_check::gone_file_test gone = [](std::string_view) { return false; };
  if (options.shard || changes || gate.matches_baseline() || outputs_need_keys(options)) {
    const result<std::string> top = changes ? result<std::string>(changes->root) : top_folder_for_keys();
    if (!top.ok()) {
      report_error(top.error());
      return exit_trouble;
    }
    keys = keys_relative_to(top.value(), walked.files);
    if (options.shard) keep_shard(*options.shard, walked, keys);
    if (gate.matches_baseline())
      gone = [shard = options.shard, in_folders = gone_from_folders(top.value(), folders_among(options.paths))](
                 std::string_view key) { return (!shard || in_shard(key, *shard)) && in_folders(key); };
  }

  // After the walk, which must not find their temporary files.
  const result<std::unique_ptr<report_outputs>> outputs = report_outputs::open(options);
  if (!outputs.ok()) {
    report_error(outputs.error());
    return exit_trouble;
  }
  run_totals totals = check_all(options, rules ? &*rules : nullptr, *filter.value(), walked, keys,
                                *directory.value(), *made.value(), *outputs.value());
  if (const host_status why = directory.value()->remove()) {
    report_error(*why);
    totals.host_failed = true;
  }
  const bool failed = totals.host_failed || totals.texts || !walked.errors.empty();
  if (!gate.finish(failed, gone)) totals.host_failed = true;
  gate.summarize(totals.files_checked, totals.hits_reported);

  if (failed || totals.host_failed) return exit_trouble;
  return totals.hits_reported > 0 ? exit_hits : exit_clean;
}

}  // namespace velmir::host
