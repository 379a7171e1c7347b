/*
 * Checks how in_shard divides files among shards by their keys alone, and how shard_named reads a
 * choice written as "K/N". The keys are made up and no file is touched. Shards are numbered from 1
 * to the count.
 */
#include "host/walk/shard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmir::test {
namespace {

using namespace velmir::host;

TEST(Shard, EachFileFallsInExactlyOneShardAndTheShardsShareTheFilesFairly) {
  std::vector<std::string> keys;
  for (const char folder : {'d', 't', 'D', 'T'})
    for (int file = 0; file < 100; ++file) keys.push_back(std::string(1, folder) + "/f" + std::to_string(file) + ".c");
  for (std::uint32_t count = 1; count <= 8; ++count) {
    std::vector<std::size_t> sizes(count);
    for (const std::string& key : keys) {
      int shards = 0;
      for (std::uint32_t index = 1; index <= count; ++index)
        if (in_shard(key, {index, count})) {
          ++shards;
          ++sizes[index - 1];
        }
      EXPECT_EQ(shards, 1) << key << " in " << count;
    }
    // Half of an even share is enough: with 400 keys and 8 shards, each must get at least 400 / 8
    // / 2 = 25.
    for (const std::size_t size : sizes) EXPECT_GE(size, keys.size() / count / 2) << count << " shards";
  }
}

// The last shard is returned untested, which relies on each key being in exactly one shard.
std::uint32_t shard_of(const std::string& key, std::uint32_t count) {
  for (std::uint32_t index = 1; index < count; ++index)
    if (in_shard(key, {index, count})) return index;
  return count;
}

// Names that differ only in a byte's high bits do not keep together.
TEST(Shard, NamesAlikeInTheirLowBitsStillSpread) {
  // With a power of two, a plain remainder would see only a hash's low bits. "d" (0x64) and "t"
  // (0x74) differ in bit 4 alone.
  for (const std::uint32_t count : {2u, 4u, 8u}) {
    int together = 0;
    for (int file = 0; file < 100; ++file) {
      const std::string name = "/f" + std::to_string(file) + ".c";
      together += shard_of("d" + name, count) == shard_of("t" + name, count);
    }
    EXPECT_LT(together, 80) << count << " shards";
  }
}

TEST(Shard, KAndNAreRead) {
  const std::optional<shard_choice> shard = shard_named("12/345");
  ASSERT_TRUE(shard);
  EXPECT_EQ(shard->index, 12u);
  EXPECT_EQ(shard->count, 345u);
  // 4294967296 is 2^32, one more than 32 bits can hold, and must not wrap to 0.
  for (const char* bad : {"", "/", "1/", "/2", "0/1", "3/2", "1/2x", "a/2", "1.0/2", "1 /2", "4294967296/4294967296"})
    EXPECT_FALSE(shard_named(bad)) << bad;
}

}  // namespace
}  // namespace velmir::test
