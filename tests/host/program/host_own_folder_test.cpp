// Without /proc the host still finds its own filter library, scans in its
// own process, and never takes either from the folder it is run in.
#include <sys/stat.h>

#include "program/host_program_fixture.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

// A mount namespace of its own where an empty tmpfs hides /proc; it needs
// root and a system that allows that.
const std::vector<std::string> without_proc = {"/usr/bin/unshare", "--mount", "--propagation", "private", "--",
                                               "/bin/sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};

class HostOwnFolder : public HostProgram {
 protected:
  static bool can_hide_proc() {
    std::vector<std::string> probe = without_proc;
    probe.push_back("/bin/true");
    return run_program(probe).exit_status == 0;
  }
};

TEST_F(HostOwnFolder, WithoutProcTheScannerAndFilterBesideTheHostRunNotThoseInTheCurrentFolder) {
  if (!can_hide_proc()) GTEST_SKIP() << "cannot hide /proc here: needs root and mount namespaces";
  write_file(in_tree("rules.ini"), rule_file_with_apis("NAME=1;TEXT;FIX\n"));
  write_file(in_tree("a.c"), "NAME(x);\n");
  // Traps in the current folder: a scanner that leaves a mark and a filter
  // library the host would refuse.
  write_file(in_tree("velmir"), "#!/bin/sh\ntouch ran-from-the-current-folder\n");
  ASSERT_EQ(::chmod(in_tree("velmir").c_str(), 0755), 0);
  std::filesystem::copy_file(NO_RUN_FILTER, in_tree("libvelmirdl.so"));

  const program_result with_proc = host({"rules.ini", "a.c"});
  ASSERT_EQ(with_proc.out, "a.c:1:1: warning: NAME,TEXT. Fix: FIX\n");
  const std::string relative_host = std::filesystem::relative(HOST_PROGRAM, tree());
  for (const std::string& program : {std::string(HOST_PROGRAM), relative_host}) {
    const program_result result = launched(without_proc, program, {"rules.ini", "a.c"});
    EXPECT_EQ(result.out, with_proc.out) << program;
    EXPECT_EQ(result.err.find("velmir-host:"), std::string::npos) << result.err;
    EXPECT_EQ(result.exit_status, 1) << program;
    EXPECT_FALSE(std::filesystem::exists(in_tree("ran-from-the-current-folder"))) << program;
  }
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

}  // namespace
}  // namespace velmir::test
