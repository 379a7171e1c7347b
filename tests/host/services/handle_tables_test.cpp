/*
 * Exercises two fixed-size tables that give out small integer handles and report failure through
 * return values. A handle from file_table's open or block_table's alloc goes into the later calls
 * until close or free ends its use. File handles start at 0 and failures give -1 or false; block
 * handles start at 1, which leaves 0 to mean a failed allocation. Both tables refuse a further
 * entry when full and start again at their first handle once emptied.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "host/services/block_table.h"
#include "host/services/file_table.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

TEST(FileTable, FirstHandleIsZeroAndReadsToTheEnd) {
  scratch_dir dir;
  write_file(dir / "capture", "0123456789");
  file_table files;
  const int16_t handle = files.open(dir / "capture", 2);
  EXPECT_EQ(handle, 0);
  char buffer[8] = {};
  // Ten bytes read in sevens give 7, then the remaining 3, then 0 for the end of the file, which
  // is not an error.
  EXPECT_EQ(files.read(handle, buffer, 7), 7);
  EXPECT_EQ(std::string(buffer, 7), "0123456");
  EXPECT_EQ(files.read(handle, buffer, 7), 3);
  EXPECT_EQ(files.read(handle, buffer, 7), 0);
  EXPECT_TRUE(files.close(handle));
  EXPECT_FALSE(files.close(handle)) << "closed twice";
}

TEST(FileTable, ModesReadWriteAndBoth) {
  scratch_dir dir;
  write_file(dir / "f", "abc");
  file_table files;
  char byte;
  const int16_t reading = files.open(dir / "f", 0);
  EXPECT_EQ(files.read(reading, &byte, 1), 1);
  // Mode 0 reads, 1 writes and 2 does both.
  const int16_t writing = files.open(dir / "f", 1);
  ASSERT_GE(writing, 0);
  EXPECT_EQ(files.read(writing, &byte, 1), -1) << "a file opened for writing only";
  EXPECT_GE(files.open(dir / "f", 2), 0);
  // Values on either side of the valid range, and one with a higher bit set, which must not be
  // masked down to a valid mode.
  for (int16_t mode : {int16_t{-1}, int16_t{3}, int16_t{64}})
    EXPECT_EQ(files.open(dir / "f", mode), -1) << "mode " << mode;
  EXPECT_EQ(test::read_file(dir / "f"), "abc") << "opening never truncates";
}

TEST(FileTable, RefusesMissingFilesFoldersAndSymbolicLinks) {
  scratch_dir dir;
  write_file(dir / "target", "x");
  // The target is an ordinary readable file, so only its being a link can make the open fail.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ::mkdir((dir / "folder").c_str(), 0700);
  file_table files;
  EXPECT_EQ(files.open(dir / "missing", 2), -1);
  // Tried for reading, since the system itself refuses to open a folder for writing.
  EXPECT_EQ(files.open(dir / "folder", 0), -1);
  EXPECT_EQ(files.open(dir / "link", 0), -1);
  EXPECT_EQ(files.close_all(), 0) << "nothing stayed open";
}

TEST(FileTable, BadHandlesGiveErrorResults) {
  scratch_dir dir;
  write_file(dir / "f", "abc");
  file_table files;
  const int16_t handle = files.open(dir / "f", 0);
  char buffer[4];
  // A negative handle, the first unused one, one past the last slot and the largest value.
  for (int16_t bad : {int16_t{-1}, int16_t{1}, int16_t{file_table::capacity}, int16_t{32767}}) {
    EXPECT_EQ(files.read(bad, buffer, 4), -1) << bad;
    EXPECT_FALSE(files.close(bad)) << bad;
  }
  EXPECT_EQ(files.read(handle, nullptr, 4), -1);
  EXPECT_EQ(files.read(handle, buffer, -1), -1);
  // Asking for zero bytes is valid and differs from the -1 of a bad buffer or count.
  EXPECT_EQ(files.read(handle, buffer, 0), 0);
}

TEST(FileTable, FullTableRefusesAndCloseAllEmptiesIt) {
  scratch_dir dir;
  write_file(dir / "f", "abc");
  file_table files;
  for (int index = 0; index < file_table::capacity; ++index) ASSERT_EQ(files.open(dir / "f", 0), index);
  EXPECT_EQ(files.open(dir / "f", 0), -1);
  // Slot 5 is the only free one here, so the next open must return it.
  ASSERT_TRUE(files.close(5));
  EXPECT_EQ(files.open(dir / "f", 0), 5) << "a freed handle is used again";
  EXPECT_EQ(files.close_all(), file_table::capacity);
  EXPECT_EQ(files.open(dir / "f", 0), 0);
}

TEST(BlockTable, BlocksAreZeroedUsableAndNeverHandleZero) {
  block_table blocks;
  const uint16_t handle = blocks.alloc(2, 8192);
  ASSERT_EQ(handle, 1);
  auto* memory = static_cast<unsigned char*>(blocks.lock(handle));
  ASSERT_NE(memory, nullptr);
  for (int index = 0; index < 8192; ++index) ASSERT_EQ(memory[index], 0) << index;
  // Writes every byte, to show that the whole size asked for is usable.
  std::memset(memory, 0xAB, 8192);
  EXPECT_TRUE(blocks.unlock(handle));
  EXPECT_FALSE(blocks.unlock(handle)) << "not locked any more";
  EXPECT_TRUE(blocks.free(handle));
  EXPECT_FALSE(blocks.free(handle)) << "freed twice";
  EXPECT_EQ(blocks.lock(handle), nullptr);
}

TEST(BlockTable, FailedAllocationsGiveHandleZero) {
  block_table blocks;
  EXPECT_EQ(blocks.alloc(2, 0), 0);
  // One byte over the limit, then the largest 32-bit size, which would wrap around if anything
  // were added to it.
  EXPECT_EQ(blocks.alloc(2, block_table::max_block_size + 1), 0);
  EXPECT_EQ(blocks.alloc(2, 0xFFFFFFFFu), 0);
  for (int index = 1; index <= block_table::capacity; ++index) ASSERT_EQ(blocks.alloc(0, 16), index);
  EXPECT_EQ(blocks.alloc(0, 16), 0) << "table full";
  EXPECT_EQ(blocks.free_all(), block_table::capacity);
  EXPECT_EQ(blocks.alloc(0, 16), 1);
}

TEST(BlockTable, BadHandlesGiveFailureResults) {
  block_table blocks;
  blocks.alloc(2, 64);
  // Only handle 1 is in use: 0 means failure, 2 is unused, and the last two lie beyond the table.
  for (uint16_t bad : {uint16_t{0}, uint16_t{2}, uint16_t{block_table::capacity + 1}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(blocks.lock(bad), nullptr) << bad;
    EXPECT_FALSE(blocks.unlock(bad)) << bad;
    EXPECT_FALSE(blocks.free(bad)) << bad;
  }
}

}  // namespace
}  // namespace velmir::test
