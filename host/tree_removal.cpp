#include "host/tree_removal.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/folder_names.h"

namespace velmir::host {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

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
