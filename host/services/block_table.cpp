/*
 * Hands out zero-filled memory blocks from a fixed array of slots, where a handle is the slot's
 * index plus one and 0 means failure. A slot is taken exactly while its memory is set, which find
 * checks for lock, unlock and free.
 */
#include "host/services/block_table.h"

#include <new>

namespace velmir::host {

block_table::block* block_table::find(uint16_t handle) {
  if (handle == 0 || handle > capacity || !blocks_[handle - 1].memory) return nullptr;
  return &blocks_[handle - 1];
}

// Takes the first free slot, so handles are reused: with 1 and 2 taken, freeing 1 makes the next
// block 1 again.
uint16_t block_table::alloc(uint16_t /*flags*/, uint32_t size) {
  if (size == 0 || size > max_block_size) return 0;
  for (int index = 0; index < capacity; ++index) {
    block& free_block = blocks_[index];
    if (free_block.memory) continue;
    free_block.memory.reset(new (std::nothrow) std::byte[size]());
    if (!free_block.memory) return 0;
    free_block.lock_count = 0;
    return static_cast<uint16_t>(index + 1);
  }
  return 0;
}

void* block_table::lock(uint16_t handle) {
  block* found = find(handle);
  if (found == nullptr) return nullptr;
  ++found->lock_count;
  return found->memory.get();
}

bool block_table::unlock(uint16_t handle) {
  block* found = find(handle);
  if (found == nullptr || found->lock_count == 0) return false;
  --found->lock_count;
  return true;
}

// The lock count does not keep a block: pointers from lock end here.
bool block_table::free(uint16_t handle) {
  block* found = find(handle);
  if (found == nullptr) return false;
  found->memory.reset();
  found->lock_count = 0;
  return true;
}

int block_table::free_all() {
  int freed = 0;
  for (block& taken : blocks_) {
    if (!taken.memory) continue;
    taken.memory.reset();
    taken.lock_count = 0;
    ++freed;
  }
  return freed;
}

}  // namespace velmir::host
