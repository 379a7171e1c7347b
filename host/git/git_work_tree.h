// What git says of a folder: the work tree it is in, and the files it
// holds there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/error/host_error.h"

namespace velmir::host {

// Whether folder may be in a work tree: whether it or a folder above it
// holds a ".git". When not, git need not be asked (see git_command.h).
bool may_be_in_work_tree(const std::string& folder);

// The top folder of the work tree that holds folder, as git names it
// (absolute, links resolved); nothing when folder is in no work tree or
// git is not installed. An error: git failed in any other way, such as
// on a broken repository.
result<std::optional<std::string>> work_tree_root(const std::string& folder);

// The files git tracks in folder, relative to it, each once, in byte-wise
// order; nothing when folder is in no work tree or git is not installed.
// An entry may be a folder (a submodule) or no longer exist. An error: git
// failed in any other way.
result<std::optional<std::vector<std::string>>> tracked_files(const std::string& folder);

// Whether git ignores folder itself, as .gitignore may a build folder, or
// finds it in no work tree after all (a repository's own folder, whose
// tracked files git lists): either way it is walked whole, as a named file
// is checked even when ignored. An error: git failed otherwise.
result<bool> is_ignored_folder(const std::string& folder);

// The untracked files in folder that git does not ignore, relative to it,
// in byte-wise order; nothing when folder is in no work tree, such as in a
// bare repository or a repository's own folder, where git still lists the
// tracked files. An error: git failed in any other way or is not installed.
result<std::optional<std::vector<std::string>>> untracked_files(const std::string& folder);

// The settings (NAME=VALUE, for git -c) that turn off each filter driver
// that any configuration of folder's repository names (filter.NAME.clean,
// .smudge, .process): its .gitattributes may attach one to every file, and
// git diff would then run the repository's own command on the work tree.
// Reading the configuration runs nothing. An error: git failed.
result<std::vector<std::string>> filters_turned_off(const std::string& folder);

}  // namespace velmir::host
