/* A library that loads but has no RUN: the host must refuse it. */
#include <stdint.h>

__attribute__((visibility("default"))) int16_t WEP(int16_t exit_type) {
  (void)exit_type;
  return 1;
}
