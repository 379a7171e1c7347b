/*
 * Checks that a private_dir can be removed with its contents while the process can open just one
 * more descriptor. The fixture points TMPDIR at a scratch folder, so whatever the removal leaves
 * behind shows up there.
 */
#include "host/process/private_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "host_error_printing.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// Lowers the limit of open descriptors so that exactly one more can be
// opened, for as long as it lives.
class one_descriptor_left {
 public:
  one_descriptor_left() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // open() returns the lowest free number, which is the one the next open will get.
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest_free);
    rlimit lowered = saved_;
    // The limit is one above the highest number allowed: if 5 is free, a limit of 6 lets 5 be
    // opened and nothing after it. Only the soft limit drops, so the destructor may raise it again
    // without privileges.
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~one_descriptor_left() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  one_descriptor_left(const one_descriptor_left&) = delete;
  one_descriptor_left& operator=(const one_descriptor_left&) = delete;

 private:
  rlimit saved_;
};

class PrivateDir : public ::testing::Test {
 protected:
  PrivateDir() { ::setenv("TMPDIR", tmp.path().c_str(), 1); }
  ~PrivateDir() override { ::unsetenv("TMPDIR"); }
  scratch_dir tmp;
};

TEST_F(PrivateDir, IsRemovedWithAllItHoldsWhenOnlyOneDescriptorIsLeft) {
  const result<std::unique_ptr<private_dir>> made = private_dir::make();
  ASSERT_TRUE(made.ok()) << made.error().message();
  private_dir* directory = made.value().get();
  write_file(directory->drive_c() + "/$$pipe$$.qz$", "left by the filter\n");
  write_file(directory->captures() + "/3", "a capture\n");
  host_status removal_error;
  {
    // Ends with this block, so the checks below run under the old limit.
    const one_descriptor_left limit;
    removal_error = directory->remove();
  }
  EXPECT_EQ(removal_error, std::nullopt);
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

}  // namespace
}  // namespace velmir::test
