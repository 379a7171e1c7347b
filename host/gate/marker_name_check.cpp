/*
 * Holds back a hit when in_quoted_names finds its column among the markers of its own line; a file
 * whose lines cannot be read again (null) holds nothing back.
 */
#include "host/gate/marker_name_check.h"

namespace velmir::host {

result<bool> marker_name_check::holds_back(const gated_hit& hit) {
  const result<const hit_lines*> lines = hit.lines();
  if (!lines.ok()) return lines.error();
  return lines.value() != nullptr && in_quoted_names(lines.value()->line.markers, hit.message().column);
}

}  // namespace velmir::host
