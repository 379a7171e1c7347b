// The host calls of a filter run, as the fake host records them with its
// defaults: capture handle 5, block handle 7, and the two pass-through
// values below.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "capture_reader.h"
#include "fake_host.h"
#include "host_interface.h"

namespace velmir::test::expected {

// The fake host just prints these two pointers and never follows them. They differ so that swapped
// arguments show in the record.
inline void* const run_param1 = reinterpret_cast<void*>(0x1111);
inline void* const run_param2 = reinterpret_cast<void*>(0x2222);

// The request points into the host's own table, so the host must outlive it.
inline filter_request request_for(const fake_host& host) {
  return {run_param1, run_param2, nullptr, host.services()};
}

inline const std::string capture_path = "\"c:\\$$PIPE$$.QZ$\"";
inline const std::string run_program = "run_program(" + pointer_text(run_param1) + ", " +
                                       pointer_text(run_param2) + ", " + capture_path + ")";
inline const std::string begin_output = "begin_output()";
inline const std::string open_capture = "open_file(" + capture_path + ", 2)";
// The size is the filter's contract with its hosts, so it is written out
// here rather than taken from the code.
inline const std::string alloc_buffer = "alloc_block(2, 8192)";
inline const std::string lock_buffer = "lock_block(7)";
inline std::string read_capture_of(int handle) {
  return "read_file(" + std::to_string(handle) + ", block, " + std::to_string(velmir::filter::capture_read_size) +
         ")";
}
inline const std::string read_capture = read_capture_of(5);
inline const std::string unlock_buffer = "unlock_block(7)";
inline const std::string free_buffer = "free_block(7)";
inline const std::string close_capture = "close_file(5)";
inline const std::string delete_capture = "delete_file(" + capture_path + ")";
inline const std::string cannot_filter = text_post("Pelliner.DLL: Cannot filter output.");
inline const std::string cannot_read = text_post("Pelliner.DLL: Cannot read the captured output.");

// What the filter posts of an overlong line of o's.
inline const std::string overlong_cut = std::string(velmir::filter::cut_position, 'o') + velmir::filter::cut_mark;

// Keeps the order of the parts and of the calls within each.
inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline const std::vector<std::string> set_up = {run_program, begin_output, open_capture, alloc_buffer,
                                                lock_buffer};
// The block is unlocked before it is freed, and the file closed before it is deleted.
inline const std::vector<std::string> released = {unlock_buffer, free_buffer, close_capture,
                                                  delete_capture};

}  // namespace velmir::test::expected
