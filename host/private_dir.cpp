#include "host/private_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "host/interrupt_guard.h"

namespace velmir::host {

std::unique_ptr<private_dir> private_dir::make(std::string& error) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  std::string pattern = base + "/velmir-host-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  auto lock = interrupt_guard::hold();
  if (::mkdtemp(name.data()) == nullptr) {
    error = "cannot make a private directory in " + base + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<private_dir> made(new private_dir(name.data()));
  interrupt_guard::watch_directory(made->path_);
  for (const std::string& folder : {made->drive_c(), made->captures()}) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
      error = "cannot make " + folder + ": " + std::strerror(errno);
      lock.unlock();
      made->remove();
      return nullptr;
    }
  }
  return made;
}

private_dir::~private_dir() { remove(); }

std::string private_dir::remove() {
  if (removed_) return {};
  removed_ = true;
  auto lock = interrupt_guard::hold();
  interrupt_guard::forget_directory();
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error) return "cannot remove the private directory " + path_ + ": " + error.message();
  return {};
}

}  // namespace velmir::host
