/* A filter whose runs go wrong in a different way from one file to the
 * next, by the file's number: it leaves a block taken, calls a service that
 * no filter may call, leaves the capture open and fails its RUN, between
 * texts and hits of its own. What the host reports of it must not depend
 * on which instance ran which file. */
#include <stdint.h>
#include <stdio.h>

#include "filter/host_interface.h"

#define SERVICE(request, slot, type) ((type)(request)->services[slot])

VELMIR_EXPORT int16_t VELMIR_CALL RUN(const filter_request* request) {
  const unsigned long number = (unsigned long)(uintptr_t)request->run_param1;
  char text[64];
  SERVICE(request, VELMIR_SLOT_RUN_PROGRAM, run_program_fn)(request->run_param1, request->run_param2,
                                                            VELMIR_CAPTURE_PATH);
  snprintf(text, sizeof text, "run %lu", number);
  SERVICE(request, VELMIR_SLOT_POST_TEXT, post_text_fn)(text);
  switch (number % 4) {
    case 1:
      SERVICE(request, VELMIR_SLOT_ALLOC_BLOCK, alloc_block_fn)(0, 64);
      break;
    case 2:
      /* Slot 3 is none of the services: the host says so. */
      request->services[3]();
      break;
    case 3:
      SERVICE(request, VELMIR_SLOT_OPEN_FILE, open_file_fn)(VELMIR_CAPTURE_PATH, 0);
      break;
  }
  snprintf(text, sizeof text, "NAME: hit of run %lu", number);
  const located_message hit = {text, "any", 1, (int16_t)(number % 7 + 1)};
  SERVICE(request, VELMIR_SLOT_POST_LOCATED_MESSAGE, post_located_message_fn)(-1, &hit);
  if (number % 4 == 3) return 0;
  SERVICE(request, VELMIR_SLOT_DELETE_FILE, delete_file_fn)(VELMIR_CAPTURE_PATH);
  return 1;
}
