#include "host/git_command.h"

namespace velmir::host {

// This build starts no programs yet, git among them. Saying so is an
// error, not "git is not installed": a folder in a work tree walked plainly
// would check the files that git ignores.
bool git_run::exited_with(int) const { return false; }

host_error git_run::failure() const { return host_error(command + ": git is not run by velmir-host on Windows"); }

result<git_run> run_git(const std::string& folder, const std::vector<std::string>& arguments,
                        const git_output_taker&) {
  const std::string command = "git " + (arguments.empty() ? std::string() : arguments.front()) + " in " + folder;
  return host_error(command + ": this build of velmir-host does not run git (give --no-ignore to walk plainly)");
}

}  // namespace velmir::host
