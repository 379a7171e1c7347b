// The library's exports and the run sequence behind RUN.
#include "capture_reader.h"
#include "host_calls.h"
#include "host_interface.h"
#include "message_posting.h"

namespace velmir::filter {
namespace {

constexpr const char* capture_path = VELMIR_CAPTURE_PATH;
constexpr int16_t open_mode = 2;
constexpr uint16_t allocation_flags = 2;
constexpr const char* filter_failure_text = "Pelliner.DLL: Cannot filter output.";

// The library's state, one instance for every caller; zero when loaded.
struct filter_state {
  host_service services[VELMIR_SERVICE_SLOTS];
  uint16_t buffer_handle;
  capture_reader reader;
};

filter_state state;

// Gets the read buffer from the host. The reader's buffer stays null when
// the host gives none.
void setup_read_buffer(int16_t capture_handle) {
  state.buffer_handle = host::alloc_block(state.services, allocation_flags, read_buffer_size);
  void* block = state.buffer_handle == 0 ? nullptr : host::lock_block(state.services, state.buffer_handle);
  start_capture(state.reader, state.services, capture_handle, static_cast<uint8_t*>(block));
}

// Gives back what setup_read_buffer got, then closes and deletes the capture.
void release_capture() {
  if (state.reader.read_buffer != nullptr) host::unlock_block(state.services, state.buffer_handle);
  if (state.buffer_handle != 0) host::free_block(state.services, state.buffer_handle);
  host::close_file(state.services, state.reader.capture_handle);
  host::delete_file(state.services, capture_path);
  state.reader.read_buffer = nullptr;
  state.buffer_handle = 0;
}

void filter_output() {
  host::begin_output(state.services);
  const int16_t capture_handle = host::open_file(state.services, capture_path, open_mode);
  if (capture_handle < 0) {
    host::post_text(state.services, filter_failure_text);
    return;
  }
  setup_read_buffer(capture_handle);
  if (state.reader.read_buffer == nullptr)
    host::post_text(state.services, filter_failure_text);
  else
    post_captured_lines(state.reader);
  release_capture();
}

}  // namespace
}  // namespace velmir::filter

extern "C" int16_t VELMIR_CALL RUN(const filter_request* request) {
  using namespace velmir::filter;
  // Without a table there is no one to run the check or to tell.
  if (request == nullptr || request->services == nullptr) return 1;
  for (int slot = 0; slot < VELMIR_SERVICE_SLOTS; ++slot) state.services[slot] = request->services[slot];
  host::run_program(state.services, request->run_param1, request->run_param2, capture_path);
  filter_output();
  return 1;
}

extern "C" int16_t VELMIR_CALL WEP(int16_t /*exit_type*/) { return 1; }
