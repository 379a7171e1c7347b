/*
 * Reads a folder to its end into a list, closes it, and returns the first error met.
 */
#include "host/folder_entries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace velmir::host {

std::error_code entries_in(const std::string& folder, std::vector<folder_entry>& entries) {
  const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return last_error();
  std::error_code error;
  while (true) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end;
    // only clearing it before each call tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) error = last_error();
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      entries.push_back({entry->d_name, entry->d_type, entry->d_ino});
  }
  if (::closedir(directory) != 0 && !error) error = last_error();
  return error;
}

}  // namespace velmir::host
