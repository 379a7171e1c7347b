#include "host/gate/diff_check.h"

#include "host/git/git_command.h"
#include "host/git/git_work_tree.h"
#include "host/gate/unified_diff.h"

namespace velmir::host {

result<changes_since> changes_since_revision(const std::string& base) {
  // No revision begins with "-", and git diff looks for --no-index even
  // behind --end-of-options.
  if (base.starts_with('-')) return host_error("--diff " + base + ": a revision does not begin with \"-\"");
  const result<std::optional<std::string>> root = work_tree_root(".");
  if (!root.ok()) return root.error();
  if (!root.value()) return host_error("--diff " + base + ": the current folder is in no git work tree");
  changes_since changes{*root.value(), {}};

  // The repository is the one being checked: none of the commands its
  // configuration names may run. Without its filters, textconv and
  // external diff drivers, git diff runs none.
  const result<std::vector<std::string>> no_filters = filters_turned_off(changes.root);
  if (!no_filters.ok()) return host_error("--diff " + base + ": " + no_filters.error().message());

  // The new side of each file (the +++ line), so that a file renamed since
  // base counts only the lines changed in it; the options keep the user's
  // configuration from changing the form.
  unified_diff_reader reader(changes.lines);
  std::vector<std::string> arguments{"diff",          "-U0",           "--no-color",    "--no-ext-diff",
                                     "--no-textconv", "--find-renames", "--submodule=short",
                                     "--src-prefix=a/", "--dst-prefix=b/"};
  // REV... is the merge base of REV and HEAD, as in git diff REV...: a
  // pull request's own changes, not those its target has had since.
  const std::string_view merge_base_of = "...";
  if (base.ends_with(merge_base_of)) {
    const std::string revision = base.substr(0, base.size() - merge_base_of.size());
    if (revision.empty() || revision.starts_with('-'))
      return host_error("--diff " + base + ": REV... needs a revision before the \"...\"");
    arguments.insert(arguments.end(), {"--merge-base", "--end-of-options", revision, "--"});
  } else {
    arguments.insert(arguments.end(), {"--end-of-options", base, "--"});
  }
  const result<git_run> run =
      run_git(changes.root, arguments, [&reader](std::string_view bytes) { return reader.feed(bytes); },
              no_filters.value());
  if (!run.ok()) return run.error();
  if (!run.value().succeeded()) return host_error("--diff " + base + ": " + run.value().failure().message());
  if (host_status why = reader.finish()) return *why;

  const result<std::optional<std::vector<std::string>>> untracked = untracked_files(changes.root);
  if (!untracked.ok()) return untracked.error();
  if (!untracked.value()) return host_error("--diff " + base + ": " + changes.root + " is in no git work tree");
  for (const std::string& path : *untracked.value()) changes.lines.add_whole_file(path);
  return changes;
}

}  // namespace velmir::host
