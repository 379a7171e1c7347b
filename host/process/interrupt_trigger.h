// What each platform has of its own in the interrupt guard: what starts the
// cleanup (signals on POSIX systems, interrupt_trigger.cpp; the console's
// events on Windows, windows_interrupt_trigger.cpp) and how a watched child
// is ended. The watch lists and the cleanup itself are interrupt_guard.cpp,
// the same on every platform.
#pragma once

#include <sys/types.h>

namespace velmir::host::interrupt_guard {

// Ends a watched child from the cleanup, as an interrupt would have.
void end_watched_child(pid_t child);

}  // namespace velmir::host::interrupt_guard
