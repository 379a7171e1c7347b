// host/process/: the host as a process among others: the interrupt guard,
// the private directory and its removal, the stop signal, and what a child
// process inherits (signals, descriptors) when git or a scanner starts.
//
// Cleanup on SIGINT, SIGTERM and SIGHUP: a thread watches for them, ends the
// running scanners, removes the private directory and then lets the signal
// end the host as it would have. A signal that was ignored when the host
// started stays ignored, in the host and in its scanners. On Windows
// (windows_interrupt_guard.cpp) the same cleanup follows Ctrl-C, Ctrl-Break
// and the closing of the console.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>

#include "host/error/host_error.h"

namespace velmir::host::interrupt_guard {

// Blocks the watched signals and SIGCHLD in the calling thread (and so in
// every thread it starts later) and starts the watching thread, the first
// time only. Call before other threads. Fails when the watch could not
// start.
host_status start();

// Held while a name is made in the private directory or a scanner is
// started, and while the bookkeeping below changes, so that the cleanup
// never races them.
std::unique_lock<std::recursive_mutex> hold();

// Under hold(): what the cleanup removes and ends.
void watch_directory(const std::string& path);
void forget_directory();
// The temporary files beside the user's files, such as a baseline or a
// report being written.
void watch_file(const std::string& path);
void forget_file(const std::string& path);
void watch_child(pid_t child);
void forget_child(pid_t child);

// Ends the watched scanners and removes the watched directory, for a way
// out that skips the host's own cleanup. The lock is kept for good, so
// nothing is made or started any more.
void clean_up_for_good();

// Standard output or error has lost its reader (EPIPE, as after `| head`):
// cleans up and ends quietly, as SIGPIPE ends a program that takes it by
// default. Returns where SIGPIPE was ignored when the host started, and on
// Windows: there the failed write is an error to report.
void end_for_lost_reader();

// When the host has been sent a watched signal, cleans up and ends as that
// signal does, from the calling thread; otherwise returns. A scanner that
// died of such a signal was most likely hit by the same interrupt (Ctrl-C
// reaches the whole process group), and is part of it rather than an error.
void end_if_interrupted();

}  // namespace velmir::host::interrupt_guard
