/*
 * Holds a hit back when its column falls within the quoted names of a marker on its line; a hit
 * without lines is let through.
 */
#include "host/gate/allow_names_check.h"

namespace velmir::host {

result<bool> allow_names_check::holds_back(const gated_hit& hit) {
  const result<const hit_lines*> lines = hit.lines();
  if (!lines.ok()) return lines.error();
  return lines.value() != nullptr && in_quoted_names(lines.value()->line.markers, hit.message().column);
}

}  // namespace velmir::host
