// The memory blocks that the filter has taken, by handles from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmir::host {

class block_table {
 public:
  static constexpr int capacity = 16;
  // Far more than the filter's one read buffer; stops a runaway size from
  // taking the machine's memory.
  static constexpr uint32_t max_block_size = 16u << 20;

  // Returns the handle of a zero-filled block, or 0 when the size is 0 or
  // too large, memory ran out or the table is full. The flags ask for
  // nothing that differs here: every block is movable and discardable alike.
  uint16_t alloc(uint16_t flags, uint32_t size);
  // Returns the block's memory, valid until it is freed, or null.
  void* lock(uint16_t handle);
  // False for a bad handle or a block that is not locked.
  bool unlock(uint16_t handle);
  // False for a bad handle.
  bool free(uint16_t handle);
  // Frees whatever is still taken and returns how many blocks that was.
  int free_all();

 private:
  struct block {
    std::unique_ptr<std::byte[]> memory;
    int lock_count = 0;
  };
  block* find(uint16_t handle);
  std::array<block, capacity> blocks_;
};

}  // namespace velmir::host
