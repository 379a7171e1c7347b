// The access that the private folder is made with on Windows: the current
// user alone, on the folder and all that is made inside it, and nothing
// inherited from the folders above. Only in the Windows build.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <system_error>

namespace velmir::host::platform {

class owner_only_access {
 public:
  // Null, with error set, when the current user or the list cannot be had.
  static std::unique_ptr<owner_only_access> make(std::error_code& error);

  owner_only_access(const owner_only_access&) = delete;
  owner_only_access& operator=(const owner_only_access&) = delete;

  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  owner_only_access() = default;

  std::unique_ptr<std::byte[]> user_;  // a TOKEN_USER
  std::unique_ptr<std::byte[]> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace velmir::host::platform
