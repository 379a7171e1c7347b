#include "host/git/git_work_tree.h"

#include <algorithm>

#include "host/git/git_command.h"
#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// Git's words, in the C locale, for a folder outside any work tree (or in
// a repository's own folder).
bool says_no_work_tree(const std::string& error_text) {
  return error_text.find("not a git repository") != std::string::npos ||
         error_text.find("must be run in a work tree") != std::string::npos;
}

// git ls-files -z in folder: names ended by a byte 0, which no name holds.
result<git_run> run_listing(const std::string& folder, const std::vector<std::string>& arguments,
                            std::vector<std::string>& names) {
  std::string partial;
  const auto take = [&](std::string_view bytes) -> host_status {
    for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      partial.append(bytes.substr(0, end));
      names.push_back(std::move(partial));
      partial.clear();
    }
    partial.append(bytes);
    return std::nullopt;
  };
  result<git_run> run = run_git(folder, arguments, take);
  if (run.ok() && run.value().succeeded() && !partial.empty())
    return host_error(run.value().command + ": the listing ends in the middle of a name");
  // A path with conflicts is listed once per side.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return run;
}

}  // namespace

// Spawning git costs milliseconds, most of a small run: a folder with no
// ".git" in it or above it is in no work tree (git runs without the
// variables that would name another repository: see git_command.h).
bool may_be_in_work_tree(const std::string& folder) {
  std::optional<std::string> at = platform::resolved_path(folder);
  if (!at) return true;  // git says what is wrong
  for (; at; at = platform::parent_folder(*at)) {
    platform::file_facts facts;
    if (!platform::look_at(platform::joined(*at, ".git"), platform::links::not_followed, facts)) return true;
  }
  return false;
}

result<std::optional<std::string>> work_tree_root(const std::string& folder) {
  if (!may_be_in_work_tree(folder)) return std::optional<std::string>();
  std::string printed;
  const result<git_run> run = run_git(folder, {"rev-parse", "--show-toplevel"}, [&](std::string_view bytes) -> host_status {
    printed.append(bytes);
    return std::nullopt;
  });
  if (!run.ok()) return run.error();
  const git_run& ran = run.value();
  if (ran.not_installed || (!ran.succeeded() && says_no_work_tree(ran.error_text)))
    return std::optional<std::string>();
  if (!ran.succeeded()) return ran.failure();
  if (printed.empty() || printed.back() != '\n') return host_error(ran.command + ": no top folder in its answer");
  printed.pop_back();
  return std::optional<std::string>(std::move(printed));
}

result<std::optional<std::vector<std::string>>> tracked_files(const std::string& folder) {
  if (!may_be_in_work_tree(folder)) return std::optional<std::vector<std::string>>();
  std::vector<std::string> names;
  const result<git_run> run = run_listing(folder, {"ls-files", "--cached", "-z"}, names);
  if (!run.ok()) return run.error();
  const git_run& ran = run.value();
  if (ran.not_installed || (!ran.succeeded() && says_no_work_tree(ran.error_text)))
    return std::optional<std::vector<std::string>>();
  if (!ran.succeeded()) return ran.failure();
  return std::optional<std::vector<std::string>>(std::move(names));
}

result<bool> is_ignored_folder(const std::string& folder) {
  const result<git_run> run =
      run_git(folder, {"check-ignore", "-q", "--", "."}, [](std::string_view) -> host_status { return std::nullopt; });
  if (!run.ok()) return run.error();
  const git_run& ran = run.value();
  if (ran.succeeded() || says_no_work_tree(ran.error_text)) return true;
  // Status 1: not ignored.
  if (ran.exited_with(1)) return false;
  return ran.failure();
}

result<std::optional<std::vector<std::string>>> untracked_files(const std::string& folder) {
  if (!may_be_in_work_tree(folder)) return std::optional<std::vector<std::string>>();
  std::vector<std::string> names;
  const result<git_run> run = run_listing(folder, {"ls-files", "--others", "--exclude-standard", "-z"}, names);
  if (!run.ok()) return run.error();
  const git_run& ran = run.value();
  if (!ran.not_installed && !ran.succeeded() && says_no_work_tree(ran.error_text))
    return std::optional<std::vector<std::string>>();
  if (!ran.succeeded()) return ran.failure();
  return std::optional<std::vector<std::string>>(std::move(names));
}

// Each entry of git config --null --get-regexp is "KEY\nVALUE\0"; the
// filter's name is what lies between "filter." and the key's last dot.
result<std::vector<std::string>> filters_turned_off(const std::string& folder) {
  std::vector<std::string> entries;
  const result<git_run> run = run_listing(folder, {"config", "--null", "--get-regexp", "^filter\\."}, entries);
  if (!run.ok()) return run.error();
  // Status 1: no such key.
  if (!run.value().succeeded() && !run.value().exited_with(1) && !run.value().not_installed)
    return run.value().failure();
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    const std::string key = entry.substr(0, entry.find('\n'));
    const std::size_t last_dot = key.rfind('.');
    if (last_dot > 7) names.push_back(key.substr(7, last_dot - 7));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> settings;
  for (const std::string& name : names)
    for (const char* part : {".clean=", ".smudge=", ".process=", ".required=false"})
      settings.push_back("filter." + name + part);
  return settings;
}

}  // namespace velmir::host
