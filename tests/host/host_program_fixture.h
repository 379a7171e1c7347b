// Runs of the built host in a scratch tree, each with a TMPDIR of its own
// that must be empty again when the host has ended.
#pragma once

#include <gtest/gtest.h>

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

  std::string tree() const { return work / "tree"; }
  std::string in_tree(const std::string& name) const { return work / ("tree/" + name); }

  scratch_dir work;
  scratch_dir tmp;
  scratch_dir io;
};

}  // namespace velmir::host::test
