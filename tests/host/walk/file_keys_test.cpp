#include "host/walk/file_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/deep_folders.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// However a file is named, its key is its folder's path with links
// resolved, relative to the top; where the folder cannot be resolved, the
// path as given.
TEST(FileKeys, AreTheResolvedFoldersRelativeToTheTop) {
  const scratch_dir dir;
  write_file(dir / "top/src/a.c", "");
  write_file(dir / "top/src/sub/b.c", "");
  write_file(dir / "outside/x.c", "");
  ASSERT_EQ(::symlink((dir / "top/src").c_str(), (dir / "top/linked").c_str()), 0);
  ASSERT_EQ(::symlink("../outside", (dir / "top/out").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "top/deep").c_str(), 0700), 0);
  const std::string deepest = make_deeper_than_path_max(dir / "top/deep", {{"bottom.c", ""}});
  const std::string real_outside = std::filesystem::canonical(dir / "outside").string();

  const struct {
    std::string file;
    std::string key;
  } cases[] = {
      {dir / "top/src/a.c", "src/a.c"},
      {dir / "top/src/sub/b.c", "src/sub/b.c"},
      {dir / "top/src/sub/b.c", "src/sub/b.c"},  // the folder of the file before
      {dir / "top/linked/sub/b.c", "src/sub/b.c"},
      {dir / "top/src/../src/a.c", "src/a.c"},
      {dir / "top/src/./sub/b.c", "src/sub/b.c"},
      {dir / "top//src/a.c", "src/a.c"},
      {dir / "top/a.c", "a.c"},
      {dir / "top/out/x.c", real_outside + "/x.c"},
      {dir / "outside/x.c", real_outside + "/x.c"},
      {dir / "top/missing/y.c", dir / "top/missing/y.c"},
      {dir / "top/src/a.c/z.c", "src/a.c/z.c"},  // realpath takes a file for a folder
      {deepest + "/bottom.c", deepest + "/bottom.c"},
      {dir / "top/src/sub/b.c", "src/sub/b.c"},  // a folder met again after others
  };
  std::vector<std::string> files;
  std::vector<std::string> expected;
  for (const auto& test : cases) {
    files.push_back(test.file);
    expected.push_back(test.key);
  }
  EXPECT_EQ(keys_relative_to(dir / "top", files), expected);
}

}  // namespace
}  // namespace velmir::test
