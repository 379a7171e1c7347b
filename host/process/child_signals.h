// The signals that a program the host starts must see with their default
// action: those the interrupt guard watches and SIGPIPE, unless the host
// was started with them ignored. POSIX systems only.
#pragma once

#include <signal.h>

namespace velmir::host::interrupt_guard {

sigset_t signals_for_children();

}  // namespace velmir::host::interrupt_guard
