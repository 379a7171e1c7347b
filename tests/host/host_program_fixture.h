// Runs of the built host in a scratch tree, each with a TMPDIR of its own
// that must be empty again when the host has ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_test_support.h"

namespace velmir::host::test {

class HostProgram : public ::testing::Test {
 protected:
  HostProgram() {
    std::filesystem::create_directories(work / "tree");
    std::filesystem::create_directories(tmp.path());
  }

  // Runs the host in the folder work/tree.
  program_result host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), HOST_PROGRAM);
    program_result result = run_program(arguments, tree(), tmp.path(), io.path());
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the host left its private directory behind";
    return result;
  }

  // Runs the host in work/tree as nobody when this is root (see as_nobody),
  // started through launcher, such as prlimit with a limit for the run. The
  // leak check at the end would need a process of its own.
  program_result host_as_nobody(const std::vector<std::string>& launcher,
                                const std::vector<std::string>& arguments) {
    ::chmod(work.path().c_str(), 0755);
    ::chmod(tmp.path().c_str(), 0777);
    std::string sanitizer_options = "detect_leaks=0";
    if (const char* others = std::getenv("ASAN_OPTIONS"))
      sanitizer_options = std::string(others) + ":" + sanitizer_options;
    std::vector<std::string> command = {"/usr/bin/env", "ASAN_OPTIONS=" + sanitizer_options};
    command.insert(command.end(), launcher.begin(), launcher.end());
    command.push_back(HOST_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    program_result result = run_program(as_nobody(command), tree(), tmp.path(), io.path());
    EXPECT_TRUE(entries_of(tmp.path()).empty()) << "the host left its private directory behind";
    return result;
  }

  std::string tree() const { return work / "tree"; }
  std::string in_tree(const std::string& name) const { return work / ("tree/" + name); }

  scratch_dir work;
  scratch_dir tmp;
  scratch_dir io;
};

}  // namespace velmir::host::test
