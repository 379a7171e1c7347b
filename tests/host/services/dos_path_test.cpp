#include "host/services/dos_path.h"

#include <gtest/gtest.h>

namespace velmir::test {
namespace {

using namespace velmir::host;

constexpr const char* root = "/private/c";

struct accepted_case {
  const char* dos_path;
  const char* host_path;
};

TEST(DosPath, MapsPathsOnDriveC) {
  const accepted_case cases[] = {
      {"c:\\$$PIPE$$.QZ$", "/private/c/$$pipe$$.qz$"},
      {"C:\\Folder\\Name.TXT", "/private/c/folder/name.txt"},
      {"c:\\.\\a\\.\\b", "/private/c/a/b"},
      {"c:\\a b\\~1", "/private/c/a b/~1"},
      {"c:\\...", "/private/c/..."},
      {"c:\\a..b", "/private/c/a..b"},
  };
  for (const accepted_case& test : cases) {
    const dos_path_mapping mapped = map_dos_path(test.dos_path, root);
    EXPECT_TRUE(mapped.accepted()) << test.dos_path << ": " << mapped.refusal;
    EXPECT_EQ(mapped.host_path, test.host_path) << test.dos_path;
  }
}

TEST(DosPath, RefusesWhatCouldLeaveDriveC) {
  const char* cases[] = {
      "",                       // nothing
      "name",                   // no drive
      "\\name",                 // no drive, from the root
      ":\\name",                // no drive letter
      "d:\\name",               // another drive
      "D:\\$$PIPE$$.QZ$",       // another drive, upper case
      "c:name",                 // relative to the drive's current folder
      "c:",                     // the drive alone
      "c:\\",                   // its root, no file
      "c:\\.",                  // its root again
      "c:\\..",                 // above the root
      "c:\\..\\outside",        // above the root
      "c:\\a\\..\\..\\outside", // above it through a folder
      "c:\\a\\..",              // ".." anywhere
      "c:\\a\\\\b",             // an empty name
      "c:\\a\\",                // an empty last name
      "c:\\a/../../etc/passwd", // "/" would be a host separator
      "c:/etc/passwd",          // "/" instead of "\"
      "c:\\/etc/passwd",        // an absolute host path behind the root
  };
  for (const char* dos_path : cases) {
    const dos_path_mapping mapped = map_dos_path(dos_path, root);
    EXPECT_FALSE(mapped.accepted()) << dos_path << " became " << mapped.host_path;
    EXPECT_TRUE(mapped.host_path.empty()) << dos_path;
    EXPECT_NE(mapped.refusal.find(dos_path), std::string::npos) << mapped.refusal;
  }
}

}  // namespace
}  // namespace velmir::test
