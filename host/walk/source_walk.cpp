#include "host/walk/source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/walk/binary_probe.h"
#include "host/platform/folder_entries.h"
#include "host/walk/git_listing.h"
#include "host/walk/parallel_indexes.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

enum class probe_result : unsigned char { text, binary, no_descriptor_free };

// A file that cannot be read is kept as text: the scanner then says so.
probe_result probe(const std::string& path) {
  const int fd = platform::open_to_read(path, platform::links::not_followed);
  if (fd < 0) return (errno == EMFILE || errno == ENFILE) ? probe_result::no_descriptor_free : probe_result::text;
  // One read: a regular file gives fewer bytes than asked only at its end,
  // so most sources, smaller than the probe, cost no second read.
  char bytes[binary_probe_size];
  const ssize_t got = platform::read_some(fd, bytes, sizeof bytes);
  platform::close_file(fd);
  const bool binary = got > 0 && looks_binary(std::string_view(bytes, static_cast<std::size_t>(got)));
  return binary ? probe_result::binary : probe_result::text;
}

// The probes cost an open, a read and a close each, most of a walk's time,
// so they run on several threads at once. A probe that found no descriptor
// free, since the others held theirs, is tried again alone.
std::vector<std::string> text_files(const std::vector<std::string>& candidates, int threads) {
  std::vector<probe_result> results(candidates.size());
  for_each_index(candidates.size(), threads, 16, [&](std::size_t i) { results[i] = probe(candidates[i]); });

  std::vector<std::string> files;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (results[i] == probe_result::no_descriptor_free) results[i] = probe(candidates[i]);
    if (results[i] != probe_result::binary) files.push_back(candidates[i]);
  }
  return files;
}

// Only a file whose listing hint some left-out file shares costs a look of
// its own, to compare the whole identity.
bool is_left_out(const std::string& path, std::uint64_t hint, const std::vector<file_identity>& left_out) {
  for (const file_identity& file : left_out) {
    if (file.hint != hint) continue;
    platform::file_facts facts;
    if (!platform::look_at(path, platform::links::not_followed, facts) && facts.identity == file) return true;
  }
  return false;
}

void add_if_regular(const platform::file_facts& facts, std::vector<file_identity>& files) {
  if (facts.kind == platform::file_kind::regular) files.push_back(facts.identity);
}

void collect(const std::string& folder, const std::vector<file_identity>& left_out,
             std::vector<std::string>& files, std::vector<host_error>& errors) {
  std::vector<folder_entry> entries;
  const std::error_code read_error = entries_in(folder, entries);
  // Hidden names are left out.
  std::erase_if(entries, [](const folder_entry& entry) { return entry.name.front() == '.'; });
  std::vector<std::string> folders;
  for (const folder_entry& entry : entries) {
    std::string path = platform::joined(folder, entry.name);
    platform::file_kind kind = entry.kind;
    if (kind == platform::file_kind::unknown) {
      platform::file_facts facts;
      if (const std::error_code error = platform::look_at(path, platform::links::not_followed, facts)) {
        errors.emplace_back("cannot examine " + path + ": " + error.message());
        continue;
      }
      kind = facts.kind;
    }
    if (kind == platform::file_kind::folder)
      folders.push_back(std::move(path));
    else if (kind == platform::file_kind::regular && !is_left_out(path, entry.hint, left_out))
      files.push_back(std::move(path));
  }
  if (read_error) errors.emplace_back("cannot read the folder " + folder + ": " + read_error.message());
  for (const std::string& inner : folders) collect(inner, left_out, files, errors);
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
  for (const std::string& path : paths) {
    platform::file_facts facts;
    if (platform::look_at(path, platform::links::followed, facts) || facts.kind != platform::file_kind::folder) {
      walked.files.push_back(path);
      walked.by_walk.push_back(false);
      continue;
    }
    // The in-process road's scans test the files for binary ones as they read them.
    const auto keep_text = [threads, test](std::vector<std::string> found) {
      return test == binary_test::by_walk ? text_files(found, threads) : found;
    };
    std::optional<std::vector<std::string>> text;
    if (listing == folder_listing::git_listing) text = text_files_git_lists(path, left_out, keep_text, threads, walked.errors);
    if (!text) {
      std::vector<std::string> found;
      collect(path, left_out, found, walked.errors);
      platform::sort_in_walk_order(found);
      text = keep_text(std::move(found));
    }
    walked.files.insert(walked.files.end(), text->begin(), text->end());
    walked.by_walk.resize(walked.files.size(), true);
  }
  return walked;
}

}  // namespace velmir::host
