// A call made with only a few descriptors free: the limit of open files
// (RLIMIT_NOFILE) lowered to just above those open, and put back after.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>

namespace velmir::test {

template <typename Call>
auto with_descriptors_free(int free, const Call& call) {
  rlimit saved;
  if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) throw std::runtime_error("cannot read the limit of open files");
  const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(lowest_free);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(lowest_free + free);
  if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("cannot lower the limit of open files");
  auto result = call();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  return result;
}

}  // namespace velmir::test
