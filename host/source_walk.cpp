#include "host/source_walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "host/folder_entries.h"

namespace velmir::host {
namespace {

constexpr std::size_t binary_probe_size = 8192;

enum class probe_result : unsigned char { text, binary, no_descriptor_free };

// A file that cannot be read is kept as text: the scanner then says so.
probe_result probe(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return (errno == EMFILE || errno == ENFILE) ? probe_result::no_descriptor_free : probe_result::text;
  // One read: a regular file gives fewer bytes than asked only at its end,
  // so most sources, smaller than the probe, cost no second read.
  char bytes[binary_probe_size];
  ssize_t got;
  do got = ::read(fd, bytes, sizeof bytes);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  const bool binary = got > 0 && std::memchr(bytes, 0, static_cast<std::size_t>(got)) != nullptr;
  return binary ? probe_result::binary : probe_result::text;
}

int cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

// The probes cost an open, a read and a close each, most of a walk's time,
// so they run on several threads at once. A probe that found no descriptor
// free, since the others held theirs, is tried again alone.
std::vector<std::string> text_files(const std::vector<std::string>& candidates, int threads) {
  constexpr std::size_t files_per_thread = 128;  // fewer do not pay for a thread
  constexpr std::size_t chunk = 16;
  std::vector<probe_result> results(candidates.size());
  std::atomic<std::size_t> next{0};
  const auto probe_some = [&] {
    for (std::size_t first; (first = next.fetch_add(chunk)) < candidates.size();)
      for (std::size_t i = first; i < std::min(first + chunk, candidates.size()); ++i) results[i] = probe(candidates[i]);
  };
  const std::size_t helpers_wanted =
      std::min(static_cast<std::size_t>(std::max(threads, 1)), candidates.size() / files_per_thread + 1) - 1;
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() < helpers_wanted) helpers.emplace_back(probe_some);
  } catch (const std::system_error&) {
    // Fewer threads only make the walk slower; those started are joined below.
  } catch (const std::bad_alloc&) {
  }
  probe_some();
  for (std::thread& helper : helpers) helper.join();

  std::vector<std::string> files;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (results[i] == probe_result::no_descriptor_free) results[i] = probe(candidates[i]);
    if (results[i] != probe_result::binary) files.push_back(candidates[i]);
  }
  return files;
}

// readdir's inode of a file is its st_ino, so only a file whose inode some
// left-out file shares costs an lstat, to compare the device too.
bool is_left_out(const std::string& path, ino_t inode, const std::vector<file_identity>& left_out) {
  for (const file_identity& file : left_out) {
    if (file.inode != inode) continue;
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && status.st_dev == file.device && status.st_ino == file.inode)
      return true;
  }
  return false;
}

void add_if_regular(const struct stat& status, std::vector<file_identity>& files) {
  if (S_ISREG(status.st_mode)) files.push_back({status.st_dev, status.st_ino});
}

std::string joined(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

void collect(const std::string& folder, const std::vector<file_identity>& left_out,
             std::vector<std::string>& files, std::vector<host_error>& errors) {
  std::vector<folder_entry> entries;
  const std::error_code read_error = entries_in(folder, entries);
  // Hidden names are left out.
  std::erase_if(entries, [](const folder_entry& entry) { return entry.name.front() == '.'; });
  std::vector<std::string> folders;
  for (const folder_entry& entry : entries) {
    std::string path = joined(folder, entry.name);
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      struct stat status;
      if (::lstat(path.c_str(), &status) != 0) {
        errors.push_back(errno_error("cannot examine " + path));
        continue;
      }
      type = IFTODT(status.st_mode);
    }
    if (type == DT_DIR)
      folders.push_back(std::move(path));
    else if (type == DT_REG && !is_left_out(path, entry.inode, left_out))
      files.push_back(std::move(path));
  }
  if (read_error) errors.emplace_back("cannot read the folder " + folder + ": " + read_error.message());
  for (const std::string& inner : folders) collect(inner, left_out, files, errors);
}

}  // namespace

std::vector<file_identity> files_left_out_of_walks(const std::string& rules) {
  std::vector<file_identity> files;
  struct stat status;
  if (::stat(rules.c_str(), &status) == 0) add_if_regular(status, files);
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO})
    if (::fstat(stream, &status) == 0) add_if_regular(status, files);
  return files;
}

walked_sources walk_sources(const std::vector<std::string>& paths, const std::vector<file_identity>& left_out,
                            int probes_at_once) {
  const int threads = probes_at_once > 0 ? probes_at_once : cores();
  walked_sources walked;
  for (const std::string& path : paths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walked.files.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    collect(path, left_out, found, walked.errors);
    std::sort(found.begin(), found.end());
    const std::vector<std::string> text = text_files(found, threads);
    walked.files.insert(walked.files.end(), text.begin(), text.end());
  }
  return walked;
}

}  // namespace velmir::host
