// The captures of the in-process road, held in memory under the host path
// that the filter knows them by, until the filter deletes them; a large
// file's as a stream that its scan still writes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/capture/capture_stream.h"

namespace velmir::host {

class memory_captures {
 public:
  // Shared, so that a capture the filter deletes while it is open can
  // still be read to its end, as a deleted file can.
  using bytes = std::shared_ptr<const std::string>;

  using stream = std::shared_ptr<capture_stream>;

  // Both replace whatever capture was at host_path.
  void place(const std::string& host_path, bytes capture) {
    streams_.erase(host_path);
    captures_[host_path] = std::move(capture);
  }
  void place(const std::string& host_path, stream capture) {
    captures_.erase(host_path);
    streams_[host_path] = std::move(capture);
  }
  // Null when there is none.
  bytes find(const std::string& host_path) const { return found(captures_, host_path); }
  stream find_stream(const std::string& host_path) const { return found(streams_, host_path); }
  // Whether there was one to remove.
  bool remove(const std::string& host_path) { return captures_.erase(host_path) + streams_.erase(host_path) > 0; }

 private:
  template <typename held>
  static held found(const std::map<std::string, held>& in, const std::string& host_path) {
    const auto at = in.find(host_path);
    return at == in.end() ? nullptr : at->second;
  }

  std::map<std::string, bytes> captures_;
  std::map<std::string, stream> streams_;
};

}  // namespace velmir::host
