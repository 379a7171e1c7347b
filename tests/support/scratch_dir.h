// A fresh folder in the temporary folder, removed with all it holds.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/files.h"

namespace velmir::test {

class scratch_dir {
 public:
  scratch_dir() : path_(new_folder()) {}
  ~scratch_dir() {
    std::error_code error;
    if (std::filesystem::remove_all(path_, error) == static_cast<std::uintmax_t>(-1)) {
      open_closed_folders();
      std::filesystem::remove_all(path_, error);
    }
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes the file name (with the folders on its way) and gives its path.
  std::string write(const std::string& name, std::string_view bytes) const {
    write_file(*this / name, bytes);
    return *this / name;
  }

 private:
  static std::string new_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmir-test-XXXXXX").string();
#ifdef _WIN32
    // The C runtime has no mkdtemp: random names until one is new.
    std::random_device random;
    for (int tried = 0; tried < 100; ++tried) {
      std::string candidate = pattern.substr(0, pattern.size() - 6) + std::to_string(random());
      if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("cannot make a folder " + pattern);
#else
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder " + pattern);
    return pattern;
#endif
  }

  // A test may have closed a folder to see it refused; only its owner's
  // rights come back, and links are never followed.
  void open_closed_folders() const {
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(path_, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
      std::error_code ignored;
      if (entry->symlink_status(ignored).type() == std::filesystem::file_type::directory)
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
  }

  std::string path_;
};

}  // namespace velmir::test
