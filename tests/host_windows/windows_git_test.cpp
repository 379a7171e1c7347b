#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/walk/file_keys.h"
#include "host/platform/windows_text.h"
#include "host/walk/source_walk.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// Sets a variable of this process for the test's length, as the host's
// start of git reads them.
class variable_setting {
 public:
  variable_setting(const wchar_t* name, const std::wstring& value) : name_(name) {
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  ~variable_setting() { ::SetEnvironmentVariableW(name_, nullptr); }
  variable_setting(const variable_setting&) = delete;
  variable_setting& operator=(const variable_setting&) = delete;

 private:
  const wchar_t* name_;
};

std::wstring fake_git_folder() {
  wchar_t path[MAX_PATH];
  const std::wstring program(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
  return program.substr(0, program.find_last_of(L"\\/") + 1) + L"fake-git";
}

// A work tree whose name holds a space and a letter beyond ASCII, so that
// git's command line must be quoted and its words be UTF-16; ignored.c lies
// in it but is not listed, as git would leave an ignored file out.
class WindowsGit : public ::testing::Test {
 protected:
  WindowsGit() {
    for (const char* name : {"a.c", "sub\\b.c", "new.c", "ignored.c"}) write(name, "int x;\n");
    ::CreateDirectoryW(platform::wide(tree + "\\.git").c_str(), nullptr);
  }
  void write(const std::string& name, std::string_view bytes) const {
    const std::u8string path(tree.begin(), tree.end());
    std::filesystem::create_directories(std::filesystem::path(path + u8"\\sub"));
    std::ofstream(std::filesystem::path(path + u8"\\" + std::u8string(name.begin(), name.end())), std::ios::binary)
        << bytes;
  }
  walked_sources walk() const { return walk_sources({tree}, {}, 1, folder_listing::git_listing); }

  test::scratch_dir dir;
  const std::string tree = dir.path() + "\\work tree \xc3\xa9";
  const variable_setting path_{L"PATH", fake_git_folder()};
  const variable_setting top_{L"FAKE_GIT_TOP", platform::wide(tree)};
};

TEST_F(WindowsGit, AFolderInAWorkTreeIsWalkedAsGitListsIt) {
  // Tied to another repository by the caller's environment: git must not be.
  const variable_setting elsewhere(L"GIT_DIR", L"C:\\elsewhere\\.git");
  const walked_sources walked = walk();
  EXPECT_EQ(walked.files, (std::vector<std::string>{tree + "\\a.c", tree + "\\new.c", tree + "\\sub\\b.c"}));
  EXPECT_TRUE(walked.errors.empty()) << walked.errors.front().message();
}

TEST_F(WindowsGit, AGitThatFailsIsAnErrorOfTheWalkWithItsOwnWords) {
  const variable_setting broken(L"FAKE_GIT_FAIL", L"1");
  const walked_sources walked = walk();
  EXPECT_TRUE(walked.files.empty());
  ASSERT_FALSE(walked.errors.empty());
  EXPECT_EQ(walked.errors.front().message(),
            "git ls-files in " + tree + ": git ended with status 128: fatal: the repository is broken");
}

TEST_F(WindowsGit, WithoutGitOnThePathTheFolderIsWalkedWhole) {
  const variable_setting no_git(L"PATH", L"C:\\windows\\system32");
  const walked_sources walked = walk();
  EXPECT_EQ(walked.files, (std::vector<std::string>{tree + "\\a.c", tree + "\\ignored.c", tree + "\\new.c",
                                                    tree + "\\sub\\b.c"}));
  EXPECT_TRUE(walked.errors.empty());
}

// git names the top folder with "/" between names; the keys that --diff,
// --shard and the baseline go by have "/" too, whatever the walk gave.
TEST_F(WindowsGit, KeysAreRelativeToTheTopWithSlashes) {
  std::string top_as_git_names_it = tree;
  std::replace(top_as_git_names_it.begin(), top_as_git_names_it.end(), '\\', '/');
  const std::string outside = dir.write("outside.c", "int x;\n");
  const std::vector<std::string> keys =
      keys_relative_to(top_as_git_names_it, {tree + "\\a.c", tree + "\\sub\\b.c", tree + "/sub/b.c", outside});
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], "a.c");
  EXPECT_EQ(keys[1], "sub/b.c");
  EXPECT_EQ(keys[2], "sub/b.c");
  EXPECT_TRUE(keys[3].ends_with("/outside.c")) << keys[3];
  EXPECT_EQ(keys[3].find('\\'), std::string::npos) << keys[3];
}

}  // namespace
}  // namespace velmir::test
