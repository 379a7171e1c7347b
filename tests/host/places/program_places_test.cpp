/*
 * Checks how the host's own path is worked out and how the places of the filter library and the
 * rule packs follow from it. Both functions get what they need as arguments, so no installed
 * program is needed. The path test is a table of texts; the others put an empty library into a
 * scratch folder, because default_places depends on which files exist.
 */
#include "host/places/program_places.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

using std::nullopt;

struct path_case {
  // An empty optional stands for a source that could tell nothing.
  std::optional<std::string> proc_exe, exec_name, start_folder;
  const char* expected;  // nullptr: an error
};

TEST(ProgramPlaces, TheHostIsFoundByAnAbsolutePathOrNotAtAll) {
  // An absolute proc_exe wins, then an absolute exec_name. A relative exec_name is joined to the
  // start folder, if that is absolute, and tidied: "/w/a" and "../b/./velmir-host" give
  // "/w/b/velmir-host". A relative proc_exe is passed over.
  const path_case cases[] = {
      {"/opt/v/bin/velmir-host", "elsewhere/velmir-host", "/home/u", "/opt/v/bin/velmir-host"},
      {nullopt, "/usr/bin/velmir-host", "/home/u", "/usr/bin/velmir-host"},
      {nullopt, "/usr/bin/velmir-host", nullopt, "/usr/bin/velmir-host"},
      {nullopt, "build/velmir-host", "/work", "/work/build/velmir-host"},
      {nullopt, "./velmir-host", "/work/build", "/work/build/velmir-host"},
      {nullopt, "../b/./velmir-host", "/w/a", "/w/b/velmir-host"},
      {"velmir-host", "/usr/bin/velmir-host", "/w", "/usr/bin/velmir-host"},
      // Nothing left to go by: never the current folder instead.
      {nullopt, "velmir-host", nullopt, nullptr},
      {nullopt, "velmir-host", "relative/folder", nullptr},
      {nullopt, "", "/w", nullptr},
      {nullopt, nullopt, "/w", nullptr},
      {"velmir-host", nullopt, "/w", nullptr},
      {nullopt, nullopt, nullopt, nullptr},
  };
  for (const path_case& test : cases) {
    const auto found = host_program_path(test.proc_exe, test.exec_name, test.start_folder);
    const std::string shown = test.proc_exe.value_or("-") + " " + test.exec_name.value_or("-") + " " +
                              test.start_folder.value_or("-");
    if (test.expected == nullptr) {
      ASSERT_FALSE(found.ok()) << shown;
      const std::string& message = found.error().message();
      // With no path found the user has to name the filter, so the error must mention that option.
      EXPECT_NE(message.find("give --filter"), std::string::npos) << message;
    } else {
      ASSERT_TRUE(found.ok()) << shown;
      EXPECT_EQ(found.value(), test.expected) << shown;
    }
  }
}

class DefaultPlaces : public ::testing::Test {
 protected:
  // Builds a path below the scratch folder without creating anything.
  std::filesystem::path at(const std::string& name) const { return std::filesystem::path(root.path()) / name; }
  test::scratch_dir root;
};

TEST_F(DefaultPlaces, InstalledTheFilterAndPacksComeFromTheirFolders) {
  test::write_file(at("usr/lib/x86_64-linux-gnu/velmir/libvelmirdl.so"), "");
  // Taking "bin" off the host's folder leaves usr, and the library and data folders are looked up
  // below that.
  const program_places places =
      default_places(at("usr/bin/velmir-host"), {"bin", "lib/x86_64-linux-gnu", "share"});
  EXPECT_EQ(places.filter, at("usr/lib/x86_64-linux-gnu/velmir/libvelmirdl.so"));
  EXPECT_EQ(places.rule_packs, at("usr/share/velmir/rules"));
}

TEST_F(DefaultPlaces, AnyBindirIsMatchedPartForPart) {
  test::write_file(at("opt/lib/velmir/libvelmirdl.so"), "");
  // "./tools/bin/" must match opt/tools/bin despite the dot and the last slash. Both parts are
  // then taken off, so the library is sought in opt/lib and not in opt/tools/lib.
  const program_places places = default_places(at("opt/tools/bin/velmir-host"), {"./tools/bin/", "lib", "share"});
  EXPECT_EQ(places.filter, at("opt/lib/velmir/libvelmirdl.so"));
}

TEST_F(DefaultPlaces, OtherwiseTheFilterAndPacksLieBesideTheHost) {
  // A build folder, one that happens to be called bin, and an installed
  // host whose library folder lacks the filter.
  test::write_file(at("build/lib/velmir/libvelmirdl.so"), "");
  test::write_file(at("x/lib/velmir/libvelmirdl.so"), "");
  // "build" does not end in the bindir, "bin" does but has no filter in the lib folder next to it,
  // and "x/sbin" merely ends in the same letters. The libraries written above would be found if
  // the bindir were not compared as a whole part.
  for (const char* folder : {"build", "bin", "x/sbin"}) {
    const program_places places = default_places(at(std::string(folder) + "/velmir-host"), {"bin", "lib", "share"});
    EXPECT_EQ(places.filter, at(std::string(folder) + "/libvelmirdl.so"));
    EXPECT_EQ(places.rule_packs, at(std::string(folder) + "/rules"));
  }
}

}  // namespace
}  // namespace velmir::test
