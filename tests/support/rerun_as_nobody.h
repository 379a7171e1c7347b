// For a test that must not run as root: runs the calling test again, alone,
// as nobody in a child process and judges it by that run. The test must
// run no other program of the build: only the test program itself is
// placed where nobody reaches it. Use as
//   if (running_as_root()) return rerun_this_test_as_nobody();
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/nobody.h"
#include "support/program_run.h"

namespace velmir::test {

inline void rerun_this_test_as_nobody() {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  nobodys_place place;
  const std::string self = place.of(std::filesystem::read_symlink("/proc/self/exe").string());
  // Where nobody may make the test's scratch folders.
  run_options options{.folder = "/", .env = {"TMPDIR=/tmp"}, .as_nobody = true};
  const program_result result = run_program({self, filter}, options);
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out << result.err;
}

}  // namespace velmir::test
