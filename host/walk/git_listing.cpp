#include "host/walk/git_listing.h"

#include <algorithm>
#include <future>
#include <unordered_map>

#include "host/git/git_work_tree.h"
#include "host/walk/parallel_indexes.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// Whether any folder or file name on the way of relative begins with ".".
bool has_hidden_part(const std::string& relative) {
  for (std::size_t start = 0;;) {
    if (relative.compare(start, 1, ".") == 0) return true;
    const std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

// Whether every folder on the way to a listed name is a folder and not a
// link to one: git lists a tracked file under a folder that has since been
// replaced by a link, and the walk follows no links.
class folder_ways {
 public:
  explicit folder_ways(std::string prefix) : prefix_(std::move(prefix)) {}

  bool are_plain(const std::string& relative) { return is_plain(relative.substr(0, relative.rfind('/') + 1)); }

 private:
  // folder: "" or "A/B/"; each is looked at once, its own way first.
  bool is_plain(const std::string& folder) {
    if (folder.empty()) return true;
    if (folder == "/") return false;  // an absolute name is in no folder
    const auto known = plain_.find(folder);
    if (known != plain_.end()) return known->second;
    const std::string parent = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
    // Without its "/": a look would follow a link to a folder.
    const std::string path = prefix_ + folder.substr(0, folder.size() - 1);
    platform::file_facts facts;
    const bool plain = is_plain(parent) && !platform::look_at(path, platform::links::not_followed, facts) &&
                       facts.kind == platform::file_kind::folder;
    plain_.emplace(folder, plain);
    return plain;
  }

  std::string prefix_;
  std::unordered_map<std::string, bool> plain_;
};

bool is_one_of(const file_identity& identity, const std::vector<file_identity>& files) {
  return std::find(files.begin(), files.end(), identity) != files.end();
}

// Whether the walk takes the file at path; hint gets its identity's hint.
bool takes(const std::string& path, const std::vector<file_identity>& left_out, std::uint64_t& hint) {
  platform::file_facts facts;
  if (platform::look_at(path, platform::links::not_followed, facts)) return false;
  hint = facts.identity.hint;
  return facts.kind == platform::file_kind::regular && !is_one_of(facts.identity, left_out);
}

// The listed names that the walk takes, as paths under folder, named as
// the plain walk names them. A look each costs most of the listing, so up
// to threads share them.
std::vector<std::string> candidates(const std::string& folder, const std::vector<std::string>& listed,
                                    const std::vector<file_identity>& left_out, int threads, file_hints& hints) {
  const std::string prefix = (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
  folder_ways ways(prefix);
  std::vector<std::string> paths;
  for (const std::string& relative : listed)
    if (!has_hidden_part(relative) && ways.are_plain(relative))
      paths.push_back(platform::joined(folder, platform::with_native_separators(relative)));

  std::vector<char> taken(paths.size());
  std::vector<std::uint64_t> hint_of(paths.size());
  for_each_index(paths.size(), threads, 32,
                 [&](std::size_t i) { taken[i] = takes(paths[i], left_out, hint_of[i]); });

  std::vector<std::string> kept;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!taken[i]) continue;
    kept.push_back(std::move(paths[i]));
    hints.add(hint_of[i]);
  }
  return kept;
}

}  // namespace

std::optional<std::vector<std::string>> text_files_git_lists(const std::string& folder,
                                                             const std::vector<file_identity>& left_out,
                                                             const text_file_filter& keep_text, int threads,
                                                             file_hints& hints, std::vector<host_error>& errors) {
  if (!may_be_in_work_tree(folder)) return std::nullopt;
  // Listing the untracked files costs git a walk of the folder: it runs
  // alongside the probes of the tracked ones (or later, if no thread can
  // start for it).
  std::future<result<std::optional<std::vector<std::string>>>> untracked =
      std::async(std::launch::async | std::launch::deferred, untracked_files, folder);
  const result<std::optional<std::vector<std::string>>> tracked = tracked_files(folder);
  if (!tracked.ok() || !tracked.value()) {
    // The untracked listing fails the same way then; its result says nothing new.
    untracked.wait();
    if (!tracked.ok()) errors.push_back(tracked.error());
    return tracked.ok() ? std::nullopt : std::optional<std::vector<std::string>>(std::vector<std::string>());
  }
  const result<bool> ignored = is_ignored_folder(folder);
  if (!ignored.ok() || ignored.value()) {
    untracked.wait();
    if (!ignored.ok()) errors.push_back(ignored.error());
    return ignored.ok() ? std::nullopt : std::optional<std::vector<std::string>>(std::vector<std::string>());
  }
  std::vector<std::string> files = keep_text(candidates(folder, *tracked.value(), left_out, threads, hints));
  const result<std::optional<std::vector<std::string>>> others = untracked.get();
  if (!others.ok()) {
    errors.push_back(others.error());
    return std::vector<std::string>();
  }
  // Git lists the tracked files of a bare repository or of a repository's
  // own folder too: only this listing tells that there is no work tree.
  if (!others.value()) return std::nullopt;
  const std::vector<std::string> more = keep_text(candidates(folder, *others.value(), left_out, threads, hints));
  files.insert(files.end(), more.begin(), more.end());
  platform::sort_in_walk_order(files);
  return files;
}

}  // namespace velmir::host
