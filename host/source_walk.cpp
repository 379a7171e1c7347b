#include "host/source_walk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "host/binary_test.h"
#include "host/folder_entries.h"
#include "host/git_listing.h"
#include "host/parallel_indexes.h"

namespace velmir::host {
namespace {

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
  const bool binary = got > 0 && looks_binary(std::string_view(bytes, static_cast<std::size_t>(got)));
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
  std::vector<probe_result> results(candidates.size());
  for_each_index(candidates.size(), threads, 16, [&](std::size_t i) { results[i] = probe(candidates[i]); });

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

std::vector<file_identity> files_left_out_of_walks(const std::vector<std::string>& own_files) {
  std::vector<file_identity> files;
  struct stat status;
  for (const std::string& own : own_files)
    if (!own.empty() && ::stat(own.c_str(), &status) == 0) add_if_regular(status, files);
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO})
    if (::fstat(stream, &status) == 0) add_if_regular(status, files);
  return files;
}

walked_sources walk_sources(const std::vector<std::string>& paths, const std::vector<file_identity>& left_out,
                            int probes_at_once, folder_listing listing, binary_test test) {
  const int threads = probes_at_once > 0 ? probes_at_once : cores();
  walked_sources walked;
  for (const std::string& path : paths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walked.files.push_back(path);
      walked.by_walk.push_back(false);
      continue;
    }
    // The in-process road's scans test the files for binary ones as they read them.
    const auto keep_text = [threads, test](std::vector<std::string> found) {
      return test == binary_test::by_walk ? text_files(found, threads) : found;
    };
    std::optional<std::vector<std::string>> text;
    if (listing == folder_listing::git_listing) text = text_files_git_lists(path, left_out, keep_text, threads, walked.errors);
    if (!text) {
      std::vector<std::string> found;
      collect(path, left_out, found, walked.errors);
      std::sort(found.begin(), found.end());
      text = keep_text(std::move(found));
    }
    walked.files.insert(walked.files.end(), text->begin(), text->end());
    walked.by_walk.resize(walked.files.size(), true);
  }
  return walked;
}

}  // namespace velmir::host
