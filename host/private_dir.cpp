#include "host/private_dir.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <sys/stat.h>
#include <vector>

#include "host/interrupt_guard.h"
#include "host/tree_removal.h"

namespace velmir::host {

result<std::unique_ptr<private_dir>> private_dir::make() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  std::string pattern = base + "/velmir-host-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  // Owned before it exists: from mkdtemp on, nothing that may throw runs
  // before the directory has an owner that removes it.
  std::unique_ptr<private_dir> made(new private_dir(std::string(pattern.size(), '\0')));
  made->removed_ = true;
  auto lock = interrupt_guard::hold();
  if (::mkdtemp(name.data()) == nullptr) {
    return errno_error("cannot make a private directory in " + base);
  }
  std::copy(name.begin(), name.end() - 1, made->path_.begin());
  made->removed_ = false;
  interrupt_guard::watch_directory(made->path_);
  for (const std::string& folder : {made->drive_c(), made->captures(), made->aliases()}) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
      const host_error why = errno_error("cannot make " + folder);
      lock.unlock();
      made->remove();
      return why;
    }
  }
  return made;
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
