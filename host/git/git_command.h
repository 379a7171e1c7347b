// host/git/: running git and asking it about a work tree; the walk, the
// diff gate and the printers' relative paths build on it.
//
// One run of git: started directly (found on PATH, never through a
// shell), its standard output handed on as it comes, its standard error
// kept in part for the message of a failure.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error/host_error.h"

namespace velmir::host {

struct git_run {
  bool not_installed = false;  // no git on PATH: nothing ran
  int wait_status = 0;
  std::string error_text;  // the start of what git wrote to standard error
  std::string command;     // "git COMMAND in FOLDER", for messages

  bool succeeded() const { return exited_with(0); }
  bool exited_with(int status) const;
  // The command and how it ended, with git's own words (all of them that
  // were kept).
  host_error failure() const;
};

// Takes each piece of git's standard output; an error stops the run.
using git_output_taker = std::function<host_status(std::string_view)>;

// Runs git -C folder ARGUMENTS... (the first one git's command) in the C
// locale, so that its messages read the same everywhere, with standard
// input from the null device and without the variables that would name
// another repository than the folder's own (GIT_DIR, GIT_INDEX_FILE...),
// and with the repository's file-system monitor command turned off; each
// of `settings` (NAME=VALUE) is given as git -c NAME=VALUE. An error: git
// could not be started (other than for want of git) or read.
result<git_run> run_git(const std::string& folder, const std::vector<std::string>& arguments,
                        const git_output_taker& take_output, const std::vector<std::string>& settings = {});

}  // namespace velmir::host
