#include "host/process/interrupt_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

std::size_t threads_of_this_process() { return test::entries_of("/proc/self/task").size(); }

// Run in a process of its own, so that the watch does not outlive the test.
TEST(InterruptGuard, TheWatchingThreadIsStartedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (interrupt_guard::start()) ::_exit(2);
        const std::size_t after_the_first = threads_of_this_process();
        if (interrupt_guard::start() || interrupt_guard::start()) ::_exit(2);
        ::_exit(threads_of_this_process() == after_the_first ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Forked, not run again from the start: the child must watch this file.
TEST(InterruptGuard, ASignalRemovesTheWatchedFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::scratch_dir folder;
  const std::string file = folder.path() + "/base.txt.tmp-x";
  test::write_file(file, "half written");
  EXPECT_EXIT(
      {
        if (interrupt_guard::start()) ::_exit(2);
        {
          const auto lock = interrupt_guard::hold();
          interrupt_guard::watch_file(file);
        }
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(test::entries_of(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmir::test
