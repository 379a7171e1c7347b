#include "host/walk/source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <optional>
#include <map>
#include <string_view>

#include "host/walk/baseline_mark.h"
#include "host/walk/binary_probe.h"
#include "host/walk/file_hints.h"
#include "host/walk/git_listing.h"
#include "host/walk/parallel_indexes.h"
#include "host/walk/tree_files.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

enum class probe_result : unsigned char { text, left_out, no_descriptor_free };

// A file that cannot be read is kept as text: the scanner then says so.
// Left out: a velmir baseline, and with binary_left_out a binary file.
probe_result probe(const std::string& path, platform::links how, bool binary_left_out) {
  const int fd = platform::open_to_read(path, how);
  if (fd < 0) return (errno == EMFILE || errno == ENFILE) ? probe_result::no_descriptor_free : probe_result::text;
  // One read: a regular file gives fewer bytes than asked only at its end,
  // so most sources, smaller than the probe, cost no second read.
  char bytes[binary_probe_size];
  const ssize_t got = platform::read_some(fd, bytes, sizeof bytes);
  platform::close_file(fd);
  const std::string_view first_bytes(bytes, got < 0 ? 0 : static_cast<std::size_t>(got));
  const bool left_out = starts_as_baseline(first_bytes) || (binary_left_out && looks_binary(first_bytes));
  return left_out ? probe_result::left_out : probe_result::text;
}

probe_result probe_walked(const std::string& path) { return probe(path, platform::links::not_followed, true); }

// The probes cost an open, a read and a close each, most of a walk's time,
// so they run on several threads at once. A probe that found no descriptor
// free, since the others held theirs, is tried again alone.
std::vector<std::string> text_files(const std::vector<std::string>& candidates, int threads) {
  std::vector<probe_result> results(candidates.size());
  for_each_index(candidates.size(), threads, 16, [&](std::size_t i) { results[i] = probe_walked(candidates[i]); });

  std::vector<std::string> files;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (results[i] == probe_result::no_descriptor_free) results[i] = probe_walked(candidates[i]);
    if (results[i] != probe_result::left_out) files.push_back(candidates[i]);
  }
  return files;
}

void add_if_regular(const platform::file_facts& facts, std::vector<file_identity>& files) {
  if (facts.kind == platform::file_kind::regular) files.push_back(facts.identity);
}

// The same file named several ways (a.c and ./a.c, a named file inside a
// walked folder, a link or a hard link to it) is checked once, where the
// order first reaches it. A path that names nothing stays, for the scanner
// to say so. Only where hints repeat does each file get a look, on several
// threads. A walk leaves out a binary file that a name checks: where the
// scan is to test the walked files, such a file is tested here, so that the
// name checks it, as it does where the walk tested it.
void keep_first_of_each_file(walked_sources& walked, const file_hints& hints, int threads, binary_test test) {
  if (!hints.repeated()) return;
  const std::size_t count = walked.files.size();
  std::vector<std::optional<file_identity>> identities(count);
  for_each_index(count, threads, 64, [&](std::size_t i) {
    platform::file_facts facts;
    if (!platform::look_at(walked.files[i], platform::links::followed, facts)) identities[i] = facts.identity;
  });
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> first_of;
  std::vector<bool> kept(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    if (!identities[i]) continue;
    const auto [first, added] = first_of.try_emplace({identities[i]->volume, identities[i]->file}, i);
    if (added) continue;
    const std::size_t earlier = first->second;
    const bool walk_leaves_it_out = test == binary_test::by_scan && walked.by_walk[earlier] && !walked.by_walk[i] &&
                                    probe_walked(walked.files[earlier]) == probe_result::left_out;
    kept[walk_leaves_it_out ? earlier : i] = false;
    if (walk_leaves_it_out) first->second = i;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!kept[i]) continue;
    if (at != i) {
      walked.files[at] = std::move(walked.files[i]);
      walked.by_walk[at] = walked.by_walk[i];
    }
    ++at;
  }
  walked.files.resize(at);
  walked.by_walk.resize(at);
}

}  // namespace

std::vector<file_identity> files_left_out_of_walks(const std::vector<std::string>& own_files) {
  std::vector<file_identity> files;
  platform::file_facts facts;
  for (const std::string& own : own_files)
    if (!own.empty() && !platform::look_at(own, platform::links::followed, facts)) add_if_regular(facts, files);
  for (std::FILE* stream : {stdout, stderr})
    if (!platform::look_at_open(fileno(stream), facts)) add_if_regular(facts, files);
  return files;
}

walked_sources walk_sources(const std::vector<std::string>& paths, const std::vector<file_identity>& left_out,
                            int probes_at_once, folder_listing listing, binary_test test) {
  const int threads = probes_at_once > 0 ? probes_at_once : platform::usable_cores();
  walked_sources walked;
  file_hints hints;
  for (const std::string& path : paths) {
    platform::file_facts facts;
    const bool found = !platform::look_at(path, platform::links::followed, facts);
    if (found) hints.add(facts.identity.hint);
    if (!found || facts.kind != platform::file_kind::folder) {
      // A named file is checked whatever it holds, but for a baseline of
      // ours (the in-process road's scan tests that as it reads the file).
      const bool regular = found && facts.kind == platform::file_kind::regular;
      if (regular && test == binary_test::by_walk &&
          probe(path, platform::links::followed, false) == probe_result::left_out)
        continue;
      walked.files.push_back(path);
      walked.by_walk.push_back(false);
      continue;
    }
    // The in-process road's scans test the files for binary ones as they read them.
    const auto keep_text = [threads, test](std::vector<std::string> found) {
      return test == binary_test::by_walk ? text_files(found, threads) : found;
    };
    std::optional<std::vector<std::string>> text;
    if (listing == folder_listing::git_listing)
      text = text_files_git_lists(path, left_out, keep_text, threads, hints, walked.errors);
    if (!text) {
      tree_files found = files_in_tree(path, left_out, threads);
      hints.add(found.hints);
      std::move(found.errors.begin(), found.errors.end(), std::back_inserter(walked.errors));
      text = keep_text(std::move(found.paths));
    }
    walked.files.insert(walked.files.end(), std::make_move_iterator(text->begin()),
                        std::make_move_iterator(text->end()));
    walked.by_walk.resize(walked.files.size(), true);
  }
  keep_first_of_each_file(walked, hints, threads, test);
  return walked;
}

}  // namespace velmir::host
