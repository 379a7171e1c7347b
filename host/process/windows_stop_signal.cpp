#include "host/process/stop_signal.h"

namespace velmir::host {

// Windows has no FIFO that a scan could wait on for a writer, so there is
// nothing to stop and no descriptor to stop it with.
stop_signal::stop_signal() = default;

stop_signal::~stop_signal() = default;

void stop_signal::hang_up() {}

}  // namespace velmir::host
