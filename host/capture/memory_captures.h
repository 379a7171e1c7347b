// The captures of the in-process road, held in memory under the host path
// that the filter knows them by, until the filter deletes them.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace velmir::host {

class memory_captures {
 public:
  // Shared, so that a capture the filter deletes while it is open can
  // still be read to its end, as a deleted file can.
  using bytes = std::shared_ptr<const std::string>;

  // Replaces whatever capture was at host_path.
  void place(const std::string& host_path, bytes capture) { captures_[host_path] = std::move(capture); }
  // Null when there is none.
  bytes find(const std::string& host_path) const {
    const auto found = captures_.find(host_path);
    return found == captures_.end() ? nullptr : found->second;
  }
  // Whether there was one to remove.
  bool remove(const std::string& host_path) { return captures_.erase(host_path) > 0; }

 private:
  std::map<std::string, bytes> captures_;
};

}  // namespace velmir::host
