// A host for the filter's tests: serves one capture file from memory, hands
// out one memory block, and writes down every service call in order.
#ifndef VELMIR_TESTS_FILTER_FAKE_HOST_H
#define VELMIR_TESTS_FILTER_FAKE_HOST_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host_interface.h"

namespace velmir::test {

enum class service {
  run_program,
  begin_output,
  open_file,
  read_file,
  close_file,
  delete_file,
  alloc_block,
  lock_block,
  unlock_block,
  free_block,
  post_located_message,
  post_text,
};

// Pieces of the call records, for writing expectations.
std::string pointer_text(const void* pointer);
std::string text_post(const std::string& text);
std::string message_post(const std::string& text, const std::string& file, int column, int line);

class fake_host {
 public:
  // Up to this many hosts can exist at once, each with its own table.
  static constexpr int max_hosts = 4;

  fake_host();
  ~fake_host();
  fake_host(const fake_host&) = delete;
  fake_host& operator=(const fake_host&) = delete;

  // The 27-slot table to hand to the filter. Slots that the filter must not
  // call record "unused_slot(k)".
  const host_service* services() const { return table_.get(); }

  // --- What the host serves ---
  // The capture file's bytes; none when it does not exist. delete_file of
  // the capture path removes it.
  std::optional<std::string> capture;
  // Byte counts of the successive read_file calls; once used up, every read
  // places as much as it asks for.
  std::vector<std::size_t> chunk_sizes;
  // The read_file call (counted from 0) that fails: it returns
  // failing_read_result and scribbles over the buffer.
  std::optional<int> failing_read;
  int16_t failing_read_result = -1;
  int16_t capture_handle = 5;
  uint16_t block_handle = 7;
  // What the host does while the scanner runs, if anything.
  std::function<void()> while_running;

  // The service reports failure from now on: a negative handle, 0 or null,
  // or -1 where the filter ignores the result.
  void fail(service failing) { failing_.insert(failing); }

  // --- What the filter did ---
  // Every call as "name(arguments)"; read_file names its buffer "block" when
  // it is the locked block.
  std::vector<std::string> calls;
  int count(std::string_view service_name) const;

  // --- The services ---
  int16_t run_program(void* run_param1, void* run_param2, const char* output_path);
  void begin_output();
  int16_t open_file(const char* path, int16_t mode);
  int16_t read_file(int16_t handle, void* buffer, int16_t count);
  int16_t close_file(int16_t handle);
  int16_t delete_file(const char* path);
  uint16_t alloc_block(uint16_t flags, uint32_t size);
  void* lock_block(uint16_t handle);
  int16_t unlock_block(uint16_t handle);
  uint16_t free_block(uint16_t handle);
  int16_t post_located_message(int16_t kind, const located_message* message);
  int16_t post_text(const char* text);
  void unused_slot(int slot);

 private:
  bool fails(service s) const { return failing_.count(s) != 0; }

  int binding_;
  std::unique_ptr<host_service[]> table_;
  std::set<service> failing_;
  std::size_t read_offset_ = 0;
  int reads_ = 0;
  // Exactly as large as asked for and released by free_block, so that the
  // sanitizers see any use beyond its end or after its release.
  std::unique_ptr<unsigned char[]> block_;
};

}  // namespace velmir::test

#endif
