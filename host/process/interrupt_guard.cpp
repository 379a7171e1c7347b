#include "host/process/interrupt_guard.h"

#include <set>

#include "host/platform/file_access.h"
#include "host/process/interrupt_trigger.h"
#include "host/process/tree_removal.h"

namespace velmir::host::interrupt_guard {
namespace {

// Recursive: a private directory that unwinding removes may be given up
// while its maker still holds the lock, and a thread that holds it may be
// the one that ends the host.
std::recursive_mutex guard_lock;
std::string watched_directory;
std::set<std::string> watched_files;
std::set<pid_t> watched_children;

}  // namespace

void clean_up_for_good() {
  // The lock is never given back: nothing may be made or started any more.
  guard_lock.lock();
  for (const pid_t child : watched_children) end_watched_child(child);
  if (!watched_directory.empty()) remove_tree(watched_directory);
  for (const std::string& path : watched_files) platform::remove_file(path);
}

std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(guard_lock); }

void watch_directory(const std::string& path) { watched_directory = path; }
void forget_directory() { watched_directory.clear(); }
void watch_file(const std::string& path) { watched_files.insert(path); }
void forget_file(const std::string& path) { watched_files.erase(path); }
void watch_child(pid_t child) { watched_children.insert(child); }
void forget_child(pid_t child) { watched_children.erase(child); }

}  // namespace velmir::host::interrupt_guard
