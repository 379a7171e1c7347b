#include "host/process/private_dir.h"

#include <new>
#include <system_error>

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"
#include "host/process/tree_removal.h"

namespace velmir::host {

result<std::unique_ptr<private_dir>> private_dir::make() {
  // Owned before it exists: from its making on, nothing that may throw runs
  // before the directory has an owner that removes it.
  std::unique_ptr<private_dir> made(new private_dir(std::string()));
  made->removed_ = true;
  std::string base;
  base.reserve(256);
  made->path_.reserve(512);
  auto lock = interrupt_guard::hold();
  if (const std::error_code error = platform::make_private_folder(made->path_, base))
    return host_error("cannot make a private directory in " + base + ": " + error.message());
  made->removed_ = false;
  interrupt_guard::watch_directory(made->path_);
  // The captures' and aliases' folders are made by what needs them: on the
  // in-process road most runs need neither, and each folder costs a making
  // and a removal.
  for (const std::string& folder : {made->drive_c()}) {
    if (const std::error_code error = platform::make_folder(folder)) {
      const host_error why("cannot make " + folder + ": " + error.message());
      lock.unlock();
      made->remove();
      return why;
    }
  }
  return made;
}

host_status private_dir::make_folder(const std::string& path) const {
  auto lock = interrupt_guard::hold();
  if (const std::error_code error = platform::make_folder(path))
    return host_error("cannot make " + path + ": " + error.message());
  return std::nullopt;
}

private_dir::~private_dir() {
  try {
    remove();
  } catch (const std::bad_alloc&) {
    // Nothing is left to report it with; the directory was tried twice.
  }
}

// A removal that fails stays to be done, so the destructor tries once more.
host_status private_dir::remove() {
  if (removed_) return std::nullopt;
  auto lock = interrupt_guard::hold();
  std::error_code error;
  try {
    error = remove_tree(path_);
  } catch (const std::bad_alloc&) {
    error = std::make_error_code(std::errc::not_enough_memory);
  }
  if (error) return host_error("cannot remove the private directory " + path_ + ": " + error.message());
  removed_ = true;
  interrupt_guard::forget_directory();
  return std::nullopt;
}

}  // namespace velmir::host
