/* The contract between the velmirdl output filter and the host that loads it.
 * Plain C declarations, so any host can include this header. */
#ifndef VELMIR_FILTER_HOST_INTERFACE_H
#define VELMIR_FILTER_HOST_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define VELMIR_CALL __stdcall
#else
#define VELMIR_CALL
#endif

/* The file that the host writes the scanner's output into, then the filter
 * reads back and deletes. Handed to the host as written: a DOS-style path. */
#define VELMIR_CAPTURE_PATH "c:\\$$PIPE$$.QZ$"

enum { VELMIR_SERVICE_SLOTS = 27 };

/* Slot numbers of the services that the filter calls. */
enum velmir_service_slot {
  VELMIR_SLOT_OPEN_FILE = 4,
  VELMIR_SLOT_READ_FILE = 7,
  VELMIR_SLOT_CLOSE_FILE = 9,
  VELMIR_SLOT_DELETE_FILE = 11,
  VELMIR_SLOT_RUN_PROGRAM = 12,
  VELMIR_SLOT_ALLOC_BLOCK = 13,
  VELMIR_SLOT_LOCK_BLOCK = 14,
  VELMIR_SLOT_UNLOCK_BLOCK = 15,
  VELMIR_SLOT_FREE_BLOCK = 17,
  VELMIR_SLOT_POST_LOCATED_MESSAGE = 24,
  VELMIR_SLOT_BEGIN_OUTPUT = 25,
  VELMIR_SLOT_POST_TEXT = 26
};

/* A hit as the filter hands it to the host; valid only during the call. */
typedef struct located_message {
  const char* text;
  const char* file;
  int16_t column;
  int16_t line;
} located_message;

typedef int16_t(VELMIR_CALL* open_file_fn)(const char* path, int16_t mode);
typedef int16_t(VELMIR_CALL* read_file_fn)(int16_t handle, void* buffer, int16_t count);
typedef int16_t(VELMIR_CALL* close_file_fn)(int16_t handle);
typedef int16_t(VELMIR_CALL* delete_file_fn)(const char* path);
typedef int16_t(VELMIR_CALL* run_program_fn)(void* run_param1, void* run_param2,
                                             const char* output_path);
typedef uint16_t(VELMIR_CALL* alloc_block_fn)(uint16_t flags, uint32_t size);
typedef void*(VELMIR_CALL* lock_block_fn)(uint16_t handle);
typedef int16_t(VELMIR_CALL* unlock_block_fn)(uint16_t handle);
typedef uint16_t(VELMIR_CALL* free_block_fn)(uint16_t handle);
typedef int16_t(VELMIR_CALL* post_located_message_fn)(int16_t kind,
                                                      const located_message* message);
typedef void(VELMIR_CALL* begin_output_fn)(void);
typedef int16_t(VELMIR_CALL* post_text_fn)(const char* text);

/* One slot of the services table. Every slot is pointer-sized; a host stores
 * the service of slot k, cast to this type, at index k. */
typedef void(VELMIR_CALL* host_service)(void);

typedef struct filter_request {
  void* run_param1; /* handed to run_program unchanged */
  void* run_param2; /* handed to run_program unchanged */
  void* reserved;   /* never read */
  const host_service* services; /* the first of VELMIR_SERVICE_SLOTS slots */
} filter_request;

/* Windows comes first: GCC there ignores the visibility attribute, and without
 * dllexport its linker would export every function of the library. */
#if defined(_WIN32)
#define VELMIR_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define VELMIR_EXPORT __attribute__((visibility("default")))
#else
#define VELMIR_EXPORT
#endif

/* The library's two exports; both always return 1. */
VELMIR_EXPORT int16_t VELMIR_CALL RUN(const filter_request* request);
VELMIR_EXPORT int16_t VELMIR_CALL WEP(int16_t exit_type);

#ifdef __cplusplus
}
#endif

#endif
