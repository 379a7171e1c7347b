// The walk of a large tree on several threads gives what it gives on one,
// and what the tree holds: the same files in the byte-wise order of their
// paths, the same errors in the same order.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

#include "host/walk/source_walk.h"
#include "support/deep_folders.h"
#include "support/descriptor_limit.h"
#include "support/rerun_as_nobody.h"
#include "support/scratch_dir.h"

// Memory that runs out on the walk's helper threads: while this is on,
// every allocation fails but on the thread that turned it on. Only this
// one form is replaced, and it hands on to the one it stands for, so that
// each block is still freed by the delete that matches its allocator
// (the sanitizers' among them).
namespace {
std::atomic<bool> failing_off_thread{false};
std::thread::id failing_spares;
}  // namespace

void* operator new(std::size_t size) {
  using new_function = void* (*)(std::size_t);
  static const auto next_new = reinterpret_cast<new_function>(::dlsym(RTLD_NEXT, "_Znwm"));
  if (failing_off_thread && std::this_thread::get_id() != failing_spares) throw std::bad_alloc();
  return next_new(size);
}

namespace velmir::test {
namespace {

using namespace velmir::host;

// In one folder, with "a" a folder: "a!" < "a-" < "a.b" < "a/" < "a0" as
// whole paths sort, where the bare names would put "a" first; bytes above
// 0x7f sort after all others.
const std::vector<std::string> file_names = {"a!", "a-", "a.b", "a0", "-lead.c", " blank", "a b.c", "\x80",
                                             "\xe9t\xe9.c", "\xff"};
const std::vector<std::string> folder_names = {"a", "a b", "\xc3\xa9", "-d"};

// Forty folders at the top, each with folders of its own, all with the
// names above and what the walk leaves out: hidden names, links (one a
// loop to its own folder), a FIFO, a second name of a file; and a chain of
// folders deeper than PATH_MAX.
class SourceWalkThreads : public ::testing::Test {
 protected:
  SourceWalkThreads() {
    for (int index = 0; index < 40; ++index)
      fill(dir / (index % 2 ? std::string(1, static_cast<char>(0x80 + index)) : "d" + std::to_string(index)), true);
    EXPECT_EQ(::link((dir / "d0/a.b").c_str(), (dir / "d0/zz-again.c").c_str()), 0);
    EXPECT_EQ(::mkdir((dir / "deep").c_str(), 0700), 0);
    const std::string deepest =
        make_deeper_than_path_max(dir / "deep", {{"bottom.c", "text\n"}, {"bottom.o", std::string("\0", 1)}});
    text.push_back(deepest + "/bottom.c");
    binary.push_back(deepest + "/bottom.o");
  }

  void fill(const std::string& folder, bool with_folders) {
    for (const std::string& name : file_names) text.push_back(make_file(folder + "/" + name, "text\n"));
    binary.push_back(make_file(folder + "/zero.o", std::string("x\0", 2)));
    make_file(folder + "/.hidden.c", "text\n");
    make_file(folder + "/.git/config.c", "text\n");
    EXPECT_EQ(::symlink((folder + "/a.b").c_str(), (folder + "/link.c").c_str()), 0);
    EXPECT_EQ(::symlink(".", (folder + "/loop").c_str()), 0);
    EXPECT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    if (with_folders)
      for (const std::string& name : folder_names) fill(folder + "/" + name, false);
  }

  static std::string make_file(const std::string& path, std::string_view bytes) {
    write_file(path, bytes);
    return path;
  }

  // What the walk must give, but for the files under the folders left out.
  std::vector<std::string> expected(binary_test test, const std::vector<std::string>& left_out = {}) const {
    std::vector<std::string> files = text;
    if (test == binary_test::by_scan) files.insert(files.end(), binary.begin(), binary.end());
    std::erase_if(files, [&left_out](const std::string& file) {
      return std::any_of(left_out.begin(), left_out.end(),
                         [&file](const std::string& folder) { return file.starts_with(folder + "/"); });
    });
    std::sort(files.begin(), files.end());
    return files;
  }

  scratch_dir dir;
  std::vector<std::string> text;
  std::vector<std::string> binary;
};

std::vector<std::string> messages(const walked_sources& walked) {
  std::vector<std::string> texts;
  for (const host_error& error : walked.errors) texts.push_back(error.message());
  return texts;
}

void expect_same_walk(const walked_sources& walked, const walked_sources& alone, const std::string& what) {
  EXPECT_EQ(walked.files, alone.files) << what;
  EXPECT_EQ(walked.by_walk, alone.by_walk) << what;
  EXPECT_EQ(messages(walked), messages(alone)) << what;
}

const int thread_counts[] = {2, 3, 8, 15};

TEST_F(SourceWalkThreads, GiveWhatOneThreadGivesInByteWiseOrder) {
  for (const binary_test test : {binary_test::by_walk, binary_test::by_scan}) {
    const walked_sources alone = walk_sources({dir.path()}, {}, 1, folder_listing::plain, test);
    EXPECT_EQ(alone.files, expected(test));
    EXPECT_TRUE(alone.errors.empty());
    for (const int threads : thread_counts)
      expect_same_walk(walk_sources({dir.path()}, {}, threads, folder_listing::plain, test), alone,
                       std::to_string(threads) + " threads");
  }
}

TEST_F(SourceWalkThreads, ReportFoldersThatCannotBeReadInWalkOrder) {
  if (running_as_root()) return rerun_this_test_as_nobody();
  const std::vector<std::string> closed = {dir / "d20/a b", dir / "d4/a", dir / "\x8b"};  // in walk order
  for (const std::string& folder : closed) ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
  const walked_sources alone = walk_sources({dir.path()}, {}, 1, folder_listing::plain, binary_test::by_scan);
  EXPECT_EQ(alone.files, expected(binary_test::by_scan, closed));
  std::vector<std::string> reported;
  for (const std::string& folder : closed) reported.push_back("cannot read the folder " + folder + ": Permission denied");
  EXPECT_EQ(messages(alone), reported);
  for (const int threads : thread_counts)
    expect_same_walk(walk_sources({dir.path()}, {}, threads, folder_listing::plain, binary_test::by_scan), alone,
                     std::to_string(threads) + " threads");
  for (const std::string& folder : closed) ::chmod(folder.c_str(), 0700);
}

// With two descriptors free for all threads (a folder deeper than PATH_MAX
// takes two to open), a folder that found none is read again once the
// others are done: none is reported unreadable.
TEST_F(SourceWalkThreads, ShortOfDescriptorsStillReadEveryFolder) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own; the normal build runs this";
#endif
  const walked_sources walked = with_descriptors_free(
      2, [&] { return walk_sources({dir.path()}, {}, 8, folder_listing::plain, binary_test::by_scan); });
  EXPECT_EQ(walked.files, expected(binary_test::by_scan));
  EXPECT_EQ(messages(walked), std::vector<std::string>());
}

// Under a limit of processes that leaves no thread to start (root is not
// held to it), the walk reads every folder on the thread that called it.
TEST_F(SourceWalkThreads, ThreadsThatCannotStartLeaveTheWalkAsItIs) {
  if (running_as_root()) return rerun_this_test_as_nobody();
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NPROC, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &lowered), 0);
  const walked_sources walked = walk_sources({dir.path()}, {}, 8, folder_listing::plain, binary_test::by_scan);
  ::setrlimit(RLIMIT_NPROC, &saved);
  EXPECT_EQ(walked.files, expected(binary_test::by_scan));
  EXPECT_EQ(messages(walked), std::vector<std::string>());
}

// Not an abort: the walk ends with the error on the thread that called it,
// which reports it.
TEST_F(SourceWalkThreads, MemoryRunningOutOnAHelperEndsTheWalkOnTheCaller) {
  failing_spares = std::this_thread::get_id();
  failing_off_thread = true;
  EXPECT_THROW(walk_sources({dir.path()}, {}, 8, folder_listing::plain, binary_test::by_scan), std::bad_alloc);
  failing_off_thread = false;
}

}  // namespace
}  // namespace velmir::test
