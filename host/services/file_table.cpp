/*
 * Keeps the filter's open files in a fixed array whose index is the handle. An entry holds one of
 * three sources: a descriptor, a capture in memory or a stream, and is free when it has none. The
 * open overloads fill the lowest free entry, read picks the source that is set, and closing resets
 * the entry for reuse.
 */
#include "host/services/file_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/platform/file_access.h"

namespace velmir::host {

file_table::file_table() = default;

file_table::~file_table() { close_all(); }

file_table::open_file* file_table::slot(int16_t handle) {
  if (handle < 0 || handle >= capacity || !files_[handle].in_use()) return nullptr;
  return &files_[handle];
}

int16_t file_table::free_handle() const {
  int16_t handle = 0;
  while (handle < capacity && files_[handle].in_use()) ++handle;
  return handle == capacity ? int16_t{-1} : handle;
}

namespace {

// The access of a filter's mode, or nothing for a bad one.
std::optional<platform::access> access_of(int16_t mode) {
  switch (mode) {
    case 0: return platform::access::read;
    case 1: return platform::access::write;
    case 2: return platform::access::read_write;
    default: return std::nullopt;
  }
}

}  // namespace

// The entry is filled only after every check has passed, so a failure leaves the table as it was.
int16_t file_table::open(const std::string& host_path, int16_t mode) {
  const std::optional<platform::access> wanted = access_of(mode);
  if (!wanted) return -1;
  const int16_t handle = free_handle();
  if (handle < 0) return -1;

  const int fd = platform::open_existing(host_path, *wanted);
  if (fd < 0) return -1;
  platform::file_facts facts;
  // Only an open descriptor is looked at, so the file checked is the very one that will be read.
  if (platform::look_at_open(fd, facts) || facts.kind != platform::file_kind::regular) {
    platform::close_file(fd);
    return -1;
  }
  files_[handle].fd = fd;
  return handle;
}

int16_t file_table::open(memory_captures::bytes capture, int16_t mode) {
  const std::optional<platform::access> wanted = access_of(mode);
  if (capture == nullptr || !wanted) return -1;
  const int16_t handle = free_handle();
  if (handle < 0) return -1;
  files_[handle].capture = std::move(capture);
  files_[handle].offset = 0;
  // Mode 1 still gets a handle, but each read through it returns -1.
  files_[handle].readable = *wanted != platform::access::write;
  return handle;
}

int16_t file_table::open(memory_captures::stream capture, int16_t mode) {
  const std::optional<platform::access> wanted = access_of(mode);
  if (capture == nullptr || !wanted || *wanted == platform::access::write) return -1;
  const int16_t handle = free_handle();
  // The handle is sought first, so a full table fails without opening the stream.
  if (handle < 0 || !capture->open()) return -1;
  files_[handle].stream = std::move(capture);
  return handle;
}

int16_t file_table::read(int16_t handle, void* buffer, int16_t count) {
  open_file* file = slot(handle);
  // A negative count would turn into a huge size in the casts below.
  if (file == nullptr || buffer == nullptr || count < 0) return -1;
  if (file->stream != nullptr)
    return static_cast<int16_t>(file->stream->read(static_cast<char*>(buffer), static_cast<std::size_t>(count)));
  if (file->capture != nullptr) {
    if (!file->readable) return -1;
    // With 250 bytes held and 200 read, a count of 100 gives 50, and the next read gives 0, the
    // end. offset never passes the size, so the subtraction cannot wrap.
    const std::size_t got = std::min(static_cast<std::size_t>(count), file->capture->size() - file->offset);
    std::memcpy(buffer, file->capture->data() + file->offset, got);
    file->offset += got;
    return static_cast<int16_t>(got);
  }
  const ssize_t got = platform::read_some(file->fd, buffer, static_cast<std::size_t>(count));
  return got < 0 ? int16_t{-1} : static_cast<int16_t>(got);
}

bool file_table::close(int16_t handle) {
  open_file* file = slot(handle);
  if (file == nullptr) return false;
  // Only a descriptor's close can fail; the entry is reset even then, so the handle is free again
  // either way.
  const int result = file->fd >= 0 ? platform::close_file(file->fd) : 0;
  if (file->stream != nullptr) file->stream->let_go();
  *file = open_file{};
  return result == 0;
}

// Counts each entry in use, whether or not its close succeeds. A second call finds nothing and
// returns 0, so the destructor may follow an earlier call.
int file_table::close_all() {
  int closed = 0;
  for (open_file& file : files_) {
    if (!file.in_use()) continue;
    if (file.fd >= 0) platform::close_file(file.fd);
    if (file.stream != nullptr) file.stream->let_go();
    file = open_file{};
    ++closed;
  }
  return closed;
}

}  // namespace velmir::host
