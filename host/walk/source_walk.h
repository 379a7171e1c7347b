// host/walk/: the first stage of a run. From the paths on the command line
// (or git's listing of a work tree) to the ordered list of source files,
// sharded, keyed, with the probes that pass over binary files and read
// allow comments.
//
// The source files to check, from the paths on the command line.
#pragma once

#include <string>
#include <vector>

#include "host/error/host_error.h"
#include "host/platform/file_access.h"

namespace velmir::host {

// A regular file as the walk knows it wherever it is found, by any name.
using platform::file_identity;

// The files no walk checks: the host's own files (the rule file and the
// baselines), so that a walk of the folder that holds them does not check
// the rules against themselves, and the
// host's standard output and error where they are regular files, so that it
// does not check its own report while writing it.
std::vector<file_identity> files_left_out_of_walks(const std::vector<std::string>& own_files);

struct walked_sources {
  std::vector<std::string> files;   // in the order they are checked
  std::vector<bool> by_walk;        // for each file: whether a walk found it
  std::vector<host_error> errors;   // folders that could not be read, and why, in walk order
};

enum class folder_listing {
  plain,        // every file in the folder
  git_listing,  // in a git work tree, the files git lists: tracked, or untracked and not ignored
};

// Who tests the walked files for binary ones (host/binary_probe.h): the walk,
// or the scan that reads them anyway, so that each is opened once.
enum class binary_test { by_walk, by_scan };

// A path that is a directory (or a symbolic link to one) is walked: its
// regular files, in byte-wise order of their paths, with hidden names,
// files that hold a byte 0 in their first 8 KiB and velmir baselines
// (baseline_mark.h) left out and symbolic links not followed, and the files
// left_out left out too (the binary ones and the baselines only with
// binary_test::by_walk; with by_scan, the scan leaves them out). Any other
// path is taken as it is, so that the scanner reports one that does not
// exist, but for a regular file that is a velmir baseline. probes_at_once: how many folders at most are
// read, or files probed for a byte 0, at once (0: one per core the host may
// use); the walk gives the same for any number. With git_listing,
// a folder in a git work tree is walked as git lists it, the same files left
// out; git failing there is an error of the walk, and the folder gives no
// file.
walked_sources walk_sources(const std::vector<std::string>& paths, const std::vector<file_identity>& left_out,
                            int probes_at_once = 0, folder_listing listing = folder_listing::plain,
                            binary_test test = binary_test::by_walk);

}  // namespace velmir::host
