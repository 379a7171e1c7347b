// Runs of the built host in a scratch tree, each with a TMPDIR of its own
// that must be empty again when the host has ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace velmir::test {

class HostProgram : public ::testing::Test {
 protected:
  HostProgram() { std::filesystem::create_directories(work / "tree"); }

  // How a program runs in the folder work/tree with the host's TMPDIR.
  run_options in_the_tree() const { return {.folder = tree(), .env = {"TMPDIR=" + tmp.path()}}; }

  // Runs the host in the folder work/tree.
  program_result host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), HOST_PROGRAM);
    program_result result = run_program(arguments, in_the_tree());
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the host left its private directory behind";
    return result;
  }

  // Runs program (the host) with arguments in work/tree, started through
  // launcher, a command that runs the rest of its arguments, such as
  // prlimit with a limit for the run. The leak check of a sanitized build is
  // off: it needs /proc and a process of its own, which a launcher may deny.
  program_result launched(std::vector<std::string> launcher, const std::string& program,
                          const std::vector<std::string>& arguments, bool as_nobody = false,
                          const std::string& nobody = "nobody") {
    launcher.push_back(program);
    launcher.insert(launcher.end(), arguments.begin(), arguments.end());
    run_options options = in_the_tree();
    options.env.push_back(sanitizer_options_with("detect_leaks=0"));
    options.as_nobody = as_nobody;
    options.nobody = nobody;
    return run_program(launcher, options);
  }

  // Runs the host as launched() does, as nobody when this is root (see
  // as_nobody), from a place that nobody reaches, with its filter library
  // beside it. A program among the arguments must be given by
  // for_nobody.of(). nobody: the user, see lone_user() for a process limit.
  program_result host_as_nobody(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments,
                                const std::string& nobody = "nobody") {
    ::chmod(work.path().c_str(), 0755);
    ::chmod(tmp.path().c_str(), 0777);
#ifdef FILTER_LIBRARY
    for_nobody.of(FILTER_LIBRARY);
#endif
    program_result result = launched(launcher, for_nobody.of(HOST_PROGRAM), arguments, true, nobody);
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the host left its private directory behind";
    return result;
  }

  std::string tree() const { return work / "tree"; }
  std::string in_tree(const std::string& name) const { return work / ("tree/" + name); }

  scratch_dir work;
  scratch_dir tmp;
  nobodys_place for_nobody;
};

}  // namespace velmir::test
