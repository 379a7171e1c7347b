// A folder in a git work tree walked as git lists it: the tracked files and
// the untracked ones that git does not ignore, with the source walk's own
// skips.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/error/host_error.h"
#include "host/walk/file_hints.h"
#include "host/walk/source_walk.h"

namespace velmir::host {

// Of candidates (paths), those that are text files, in the same order.
using text_file_filter = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

// The text files in folder that git lists, as the plain walk would show
// and order them: regular files only (no links, no submodules, nothing
// deleted since), no hidden name nor link to a folder on the way, none of
// left_out. Nothing
// when folder is in no work tree or git is not installed. When git fails,
// the error is added to errors and the folder gives no file. threads: how
// many files at most are looked at at once; hints gets the hint of each
// file taken.
std::optional<std::vector<std::string>> text_files_git_lists(const std::string& folder,
                                                             const std::vector<file_identity>& left_out,
                                                             const text_file_filter& keep_text, int threads,
                                                             file_hints& hints, std::vector<host_error>& errors);

}  // namespace velmir::host
