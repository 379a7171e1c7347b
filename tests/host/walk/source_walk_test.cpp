/*
 * Walks small trees made in a scratch folder and compares the files, their order and the errors
 * that walk_sources gives with lists written out by hand. The trees mix plain text files with what
 * a walk passes over, such as hidden names, links, a FIFO and binary content, and some tests name
 * such paths directly to show that they are then kept. Two conditions are forced from outside the
 * walk: a replaced getdents64 hides the entry types while a flag is on, and a lowered limit leaves
 * the probing threads short of descriptors.
 */
#include "host/walk/source_walk.h"

#include <atomic>
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/descriptor_limit.h"
#include "support/rerun_as_nobody.h"
#include "support/scratch_dir.h"

// Some file systems tell no entry's type (DT_UNKNOWN). While hiding is on,
// every listing of a folder that this program reads answers as they do; the
// count shows that the walk really met such answers.
namespace {
// Atomic, as is the count, because a walk may list folders on several threads at once.
std::atomic<bool> hiding_entry_types{false};
std::atomic<int> types_hidden{0};
}  // namespace

// A definition in the program itself comes before the C library's when the symbol is looked up, so
// calls to getdents64 by name land here.
extern "C" ssize_t getdents64(int fd, void* listing, size_t size) noexcept {
  using getdents_function = ssize_t (*)(int, void*, size_t);
  // RTLD_NEXT skips this definition and finds the one behind it; a plain lookup could return this
  // function and recurse without end.
  static const auto system_getdents = reinterpret_cast<getdents_function>(::dlsym(RTLD_NEXT, "getdents64"));
  const ssize_t got = system_getdents(fd, listing, size);
  // On an error (-1) or at the end of the folder (0) the loop does not run, and the result is
  // passed on as it came.
  for (ssize_t at = 0; hiding_entry_types && at < got; ++types_hidden) {
    auto* entry = reinterpret_cast<dirent64*>(static_cast<char*>(listing) + at);
    entry->d_type = DT_UNKNOWN;
    // Entries vary in length with their names, so each one tells how far away the next begins.
    at += entry->d_reclen;
  }
  return got;
}

namespace velmir::test {
namespace {

using namespace velmir::host;

// Ten bytes follow from the position on, so the zero is never the last byte: position 8191 gives
// 8201 bytes.
std::string with_zero_at(std::size_t position) {
  std::string content(position + 10, 'x');
  content[position] = '\0';
  return content;
}

class SourceWalk : public ::testing::Test {
 protected:
  SourceWalk() {
    for (const char* name : {"tree/b.c", "tree/a.c", "tree/a/z.c", "tree/a-b.c", "tree/B.c",
                             "tree/deep/er/x.c", "tree/.hidden.c", "tree/.git/config",
                             "tree/sub/.hid/in.c", "tree/rules.ini"})
      write_file(dir / name, "text\n");
    // The two sides of the binary test's reach: index 8191 is the last of the first 8192 bytes and
    // makes the file binary, while a zero at index 8192 lies just beyond and leaves it text.
    write_file(dir / "tree/binary.c", with_zero_at(8191));
    write_file(dir / "tree/late-zero.c", with_zero_at(8192));
    // The targets of both links lie outside the tree, so a link that was followed would show up as
    // an extra file.
    write_file(dir / "elsewhere/linked.c", "text\n");
    EXPECT_EQ(::symlink((dir / "elsewhere/linked.c").c_str(), (dir / "tree/link.c").c_str()), 0);
    EXPECT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "tree/linked-folder").c_str()), 0);
    // Opening a FIFO for reading can block until a writer comes, so a walk that tried to probe it
    // would hang.
    EXPECT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);
  }

  std::vector<std::string> under_tree(const std::vector<std::string>& relative) const {
    std::vector<std::string> paths;
    for (const std::string& name : relative) paths.push_back(dir / ("tree/" + name));
    return paths;
  }

  scratch_dir dir;
};

// Links are followed, so the identity is that of the target. A failure throws, since an identity
// never filled in would make a test leave out the wrong file or none.
file_identity identity_of(const std::string& path) {
  platform::file_facts facts;
  if (platform::look_at(path, platform::links::followed, facts)) throw std::runtime_error("cannot stat " + path);
  return facts.identity;
}

TEST_F(SourceWalk, RegularTextFilesInByteWiseOrderOfTheirPaths) {
  const walked_sources walked = walk_sources({dir / "tree"}, files_left_out_of_walks({dir / "tree/rules.ini"}));
  // "a-b.c" < "a.c" < "a/z.c": '-' < '.' < '/'; upper case before lower.
  EXPECT_EQ(walked.files, under_tree({"B.c", "a-b.c", "a.c", "a/z.c", "b.c", "deep/er/x.c", "late-zero.c"}));
  EXPECT_TRUE(walked.errors.empty());
}

// Left to the scan, the binary test keeps binary.c in the walk, marked as
// found by it as every walked file is; a path named as it is is not.
TEST_F(SourceWalk, BinaryFilesStayForTheScanToTestWhenItIsLeftToIt) {
  // The length is given because the literal would otherwise end at its zero byte and the file
  // would be plain text.
  write_file(dir / "named.bin", std::string("x\0", 2));
  const walked_sources walked = walk_sources({dir / "tree", dir / "named.bin"},
                                             files_left_out_of_walks({dir / "tree/rules.ini"}), 0, folder_listing::plain,
                                             binary_test::by_scan);
  std::vector<std::string> expected =
      under_tree({"B.c", "a-b.c", "a.c", "a/z.c", "b.c", "binary.c", "deep/er/x.c", "late-zero.c"});
  expected.push_back(dir / "named.bin");
  EXPECT_EQ(walked.files, expected);
  std::vector<bool> by_walk(expected.size(), true);
  // The last path was named by the caller and not found in a folder, so its mark alone is false.
  by_walk.back() = false;
  EXPECT_EQ(walked.by_walk, by_walk);
}

TEST_F(SourceWalk, TrailingSlashGivesNoDoubleSlash) {
  const walked_sources walked = walk_sources({dir / "tree/a/"}, {});
  EXPECT_EQ(walked.files, std::vector<std::string>{dir / "tree/a/z.c"});
}

TEST_F(SourceWalk, FilesNamedOnTheCommandLineAreAlwaysCheckedInTheirOrder) {
  // Each of these would be passed over in a folder or is not there at all. Being named outweighs
  // even the list of files left out, which holds rules.ini.
  const std::vector<std::string> named = under_tree({"binary.c", ".hidden.c", "link.c", "rules.ini", "missing.c", "fifo"});
  const walked_sources walked =
      walk_sources(named, {identity_of(dir / "tree/rules.ini"), identity_of(dir / "tree/b.c")});
  EXPECT_EQ(walked.files, named);
}

// As the host's report file is, whatever name the walk meets it by.
TEST_F(SourceWalk, AFileLeftOutIsSkippedByItsIdentityUnderEveryName) {
  // A hard link shares the identity of b.c, so leaving out the one must remove both. With
  // rules.ini not left out this time, it appears in the result.
  ASSERT_EQ(::link((dir / "tree/b.c").c_str(), (dir / "tree/deep/b-again.c").c_str()), 0);
  const walked_sources walked = walk_sources({dir / "tree"}, {identity_of(dir / "tree/b.c")});
  EXPECT_EQ(walked.files, under_tree({"B.c", "a-b.c", "a.c", "a/z.c", "deep/er/x.c", "late-zero.c", "rules.ini"}));
}

TEST_F(SourceWalk, EachPathInItsTurnAndHiddenFolderNamedIsWalked) {
  // The order of the arguments is kept and not sorted: b.c comes before a/z.c. A hidden name is
  // passed over only where a walk meets it, not where it is given.
  const walked_sources walked =
      walk_sources({dir / "tree/b.c", dir / "tree/.git", dir / "tree/a"}, {});
  EXPECT_EQ(walked.files, under_tree({"b.c", ".git/config", "a/z.c"}));
}

TEST_F(SourceWalk, AFolderThatCannotBeReadIsReportedAndTheRestWalked) {
  // Root may read a folder whatever its mode, so the chmod below would have no effect for it.
  if (test::running_as_root()) return test::rerun_this_test_as_nobody();
  ::chmod((dir / "tree/deep").c_str(), 0);
  const walked_sources walked = walk_sources({dir / "tree"}, {});
  ::chmod((dir / "tree/deep").c_str(), 0700);
  // The mode is already restored at this point, so the scratch folder can be cleaned up even if
  // this check ends the test.
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_NE(walked.errors[0].message().find(dir / "tree/deep"), std::string::npos);
  EXPECT_EQ(walked.files, under_tree({"B.c", "a-b.c", "a.c", "a/z.c", "b.c", "late-zero.c", "rules.ini"}));
}

// The same files as where readdir tells the types: lstat tells them instead.
TEST_F(SourceWalk, AFileSystemThatTellsNoTypesIsWalkedTheSame) {
  // The second name makes sure that files are still left out by identity when the listing gives no
  // types.
  ASSERT_EQ(::link((dir / "tree/b.c").c_str(), (dir / "tree/deep/b-again.c").c_str()), 0);
  const std::vector<file_identity> left_out = {identity_of(dir / "tree/b.c"), identity_of(dir / "tree/rules.ini")};
  const walked_sources told = walk_sources({dir / "tree"}, left_out);
  hiding_entry_types = true;
  const walked_sources untold = walk_sources({dir / "tree"}, left_out);
  hiding_entry_types = false;
  EXPECT_GT(types_hidden, 0);
  // Checked against a written list as well as the other walk, so that two walks wrong in the same
  // way do not pass.
  EXPECT_EQ(untold.files, under_tree({"B.c", "a-b.c", "a.c", "a/z.c", "deep/er/x.c", "late-zero.c"}));
  EXPECT_EQ(untold.files, told.files);
  EXPECT_TRUE(untold.errors.empty());
}

// Probes on several threads, with one descriptor free for all of them: those
// that found none free are probed again, so no binary file gets through.
TEST_F(SourceWalk, ProbesShortOfDescriptorsStillLeaveBinaryFilesOut) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own; the normal build runs this";
#endif
  std::vector<std::string> text;
  for (int index = 0; index < 400; ++index) {
    // Starting at 1000 keeps each number at four digits, so the order of creation is also the
    // byte-wise order and text needs no sorting.
    const std::string name = "many/" + std::to_string(1000 + index);
    write_file(dir / (name + ".c"), "text\n");
    // The zero is the very first byte, so a probe that succeeds finds it. A .o file in the result
    // means that a failed probe was taken for text.
    write_file(dir / (name + ".o"), with_zero_at(0));
    text.push_back(dir / (name + ".c"));
  }
  const walked_sources walked = with_descriptors_free(1, [&] { return walk_sources({dir / "many"}, {}, 8); });
  EXPECT_EQ(walked.files, text);
  EXPECT_TRUE(walked.errors.empty());
}

}  // namespace
}  // namespace velmir::test
