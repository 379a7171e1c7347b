#include "host/tree_removal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmir::host {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The names in a folder, read whole before anything in it is removed, and
// the folder closed again before any of them is looked into.
std::error_code names_in(const std::string& folder, std::vector<std::string>& names) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return last_error();
  std::error_code error;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) error = last_error();
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  if (::closedir(directory) != 0 && !error) error = last_error();
  return error;
}

}  // namespace

std::error_code remove_tree(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? std::error_code() : last_error();
  if (!S_ISDIR(status.st_mode)) return ::unlink(path.c_str()) == 0 ? std::error_code() : last_error();
  std::vector<std::string> names;
  if (const std::error_code error = names_in(path, names)) return error;
  for (const std::string& name : names)
    if (const std::error_code error = remove_tree(path + "/" + name)) return error;
  return ::rmdir(path.c_str()) == 0 ? std::error_code() : last_error();
}

}  // namespace velmir::host
