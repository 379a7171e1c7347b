#include "scanner/report/report_line_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace velmir::test {
namespace {

// A report that can no longer be written stops the engine at its next hit,
// not at the end of the block.
TEST(ReportLineWriter, TellsTheEngineToStopOnceTheOutputHasFailed) {
  const int full_disk = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full_disk, 0);
  {
    velmir::descriptor_sink sink(full_disk);
    velmir::output_stream out(sink, 64);  // written out every two lines or so
    const velmir::rule_table table = {{"[APIS]", "NAME", "TEXT", "FIX"}};
    const velmir::report_rules rules(table);
    velmir::report_line_writer writer("a.c", rules, out);
    std::size_t taken = 1;
    while (taken < 100 && writer.on_hit(taken, 0, 1)) ++taken;
    EXPECT_TRUE(out.failed());
    EXPECT_LT(taken, 5u) << "the writer went on after the output failed";
  }
  ::close(full_disk);
}

}  // namespace
}  // namespace velmir::test
