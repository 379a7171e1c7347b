// The host's private directory: made fresh for each invocation, readable by
// its owner only, removed at the end. Drive C: of the filter lives in it,
// and so do the captures of the scanners that run ahead and the short
// aliases of the source files that the scanners are given, in folders made
// by what needs them (make_folder).
#pragma once

#include <memory>
#include <string>

#include "common/scanner_name.h"
#include "host/error/host_error.h"

namespace velmir::host {

class private_dir {
 public:
  // Makes it under $TMPDIR, or /tmp where that is unset or empty.
  static result<std::unique_ptr<private_dir>> make();

  ~private_dir();
  private_dir(const private_dir&) = delete;
  private_dir& operator=(const private_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string drive_c() const { return path_ + "/c"; }
  std::string captures() const { return path_ + "/captures"; }
  std::string aliases() const { return common::alias_folder_of(path_); }

  // Makes a further folder at path inside it, such as a filter instance's
  // drive C:; what went wrong, if anything.
  host_status make_folder(const std::string& path) const;

  // Removes it with all it holds.
  host_status remove();

 private:
  explicit private_dir(std::string path) : path_(std::move(path)) {}
  std::string path_;
  bool removed_ = false;
};

}  // namespace velmir::host
