// Typed calls through a copied host services table. The table stores every
// slot as the same pointer type; each call casts its slot back to the
// service's own type.
#ifndef VELMIR_FILTER_HOST_CALLS_H
#define VELMIR_FILTER_HOST_CALLS_H

#include "host_interface.h"

namespace velmir::filter::host {

// Lets the filter call the host with checked argument types, although the table holds untyped
// slots. Each wrapper names a slot and its function type, gets the pointer from service_at and
// calls it at once, keeping no state. Results that the filter acts on are passed back unchanged;
// the void wrappers drop whatever the host returns.
template <typename Service>
Service service_at(const host_service* services, velmir_service_slot slot) {
  // The compiler cannot check this cast: a slot paired with another service's type still builds,
  // but calling through it is undefined behaviour.
  return reinterpret_cast<Service>(services[slot]);
}

// A negative result means the open failed; filter_output accepts 0 as a handle.
inline int16_t open_file(const host_service* services, const char* path, int16_t mode) {
  return service_at<open_file_fn>(services, VELMIR_SLOT_OPEN_FILE)(path, mode);
}

// The caller judges the count: refill takes 0 as the end of the capture, and a negative count or
// one above the request as a failed read.
inline int16_t read_file(const host_service* services, int16_t handle, void* buffer,
                         int16_t count) {
  return service_at<read_file_fn>(services, VELMIR_SLOT_READ_FILE)(handle, buffer, count);
}

inline void close_file(const host_service* services, int16_t handle) {
  service_at<close_file_fn>(services, VELMIR_SLOT_CLOSE_FILE)(handle);
}

inline void delete_file(const host_service* services, const char* path) {
  service_at<delete_file_fn>(services, VELMIR_SLOT_DELETE_FILE)(path);
}

inline void run_program(const host_service* services, void* run_param1, void* run_param2,
                        const char* output_path) {
  service_at<run_program_fn>(services, VELMIR_SLOT_RUN_PROGRAM)(run_param1, run_param2,
                                                                output_path);
}

// Handle 0 means no block, and setup_read_buffer then skips the lock.
inline uint16_t alloc_block(const host_service* services, uint16_t flags, uint32_t size) {
  return service_at<alloc_block_fn>(services, VELMIR_SLOT_ALLOC_BLOCK)(flags, size);
}

inline void* lock_block(const host_service* services, uint16_t handle) {
  return service_at<lock_block_fn>(services, VELMIR_SLOT_LOCK_BLOCK)(handle);
}

inline void unlock_block(const host_service* services, uint16_t handle) {
  service_at<unlock_block_fn>(services, VELMIR_SLOT_UNLOCK_BLOCK)(handle);
}

inline void free_block(const host_service* services, uint16_t handle) {
  service_at<free_block_fn>(services, VELMIR_SLOT_FREE_BLOCK)(handle);
}

inline void post_located_message(const host_service* services, int16_t kind,
                                 const located_message* message) {
  service_at<post_located_message_fn>(services, VELMIR_SLOT_POST_LOCATED_MESSAGE)(kind, message);
}

inline void begin_output(const host_service* services) {
  service_at<begin_output_fn>(services, VELMIR_SLOT_BEGIN_OUTPUT)();
}

inline void post_text(const host_service* services, const char* text) {
  service_at<post_text_fn>(services, VELMIR_SLOT_POST_TEXT)(text);
}

}  // namespace velmir::filter::host

#endif
