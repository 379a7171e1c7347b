#include "host/gate/baseline_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/process/interrupt_guard.h"
#include "host/platform/file_access.h"
#include "host/places/program_places.h"

namespace velmir::host {
namespace {

host_status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = platform::write_some(fd, bytes.data(), bytes.size());
    if (written < 0) return host_error(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

std::string folder_of(const std::string& path) {
  const std::string folder = utf8_of(path_of(path).parent_path());
  return folder.empty() ? "." : folder;
}

// Fills the temporary file fd, named temporary, that is to replace path;
// an existing baseline keeps its mode, a new one gets a new file's.
host_status fill(int fd, const std::string& temporary, const std::string& path, std::string_view text) {
  if (const std::error_code error = platform::give_mode_of(path, fd))
    return host_error("set the mode of " + temporary + ": " + error.message());
  if (host_status why = write_all(fd, text)) return host_error("cannot write " + temporary + ": " + why->message());
  if (const std::error_code error = platform::sync_file(fd))
    return host_error("sync " + temporary + ": " + error.message());
  return std::nullopt;
}

// Only a regular file: a pipe would wait for a writer, and a device such as
// /dev/zero never ends. (Opened not to wait for a writer, which a regular
// file's reads never do.)
result<int> open_regular(const std::string& path) {
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot read the baseline " + path);
  platform::file_facts facts;
  std::optional<host_error> why;
  if (const std::error_code error = platform::look_at_open(fd, facts))
    why = host_error("cannot read the baseline " + path + ": " + error.message());
  else if (facts.kind != platform::file_kind::regular)
    why = host_error("cannot read the baseline " + path + ": not a regular file");
  if (why) {
    platform::close_file(fd);
    return *why;
  }
  return fd;
}

// The file that path names: a link is written through, so that it stays a
// link. Anything but a regular file is refused, as the rename would put a
// file in the place of a device such as /dev/full, or of a pipe.
result<std::string> file_to_replace(const std::string& path) {
  std::string target = path;
  platform::file_facts facts;
  if (!platform::look_at(path, platform::links::not_followed, facts) && facts.kind == platform::file_kind::link) {
    std::error_code error;
    target = utf8_of(std::filesystem::weakly_canonical(path_of(path), error));
    if (error) return host_error("cannot write the baseline " + path + ": cannot follow its link: " + error.message());
  }
  if (!platform::look_at(target, platform::links::followed, facts) && facts.kind != platform::file_kind::regular)
    return host_error("cannot write the baseline " + path + ": not a regular file");
  return target;
}

// Whether the regular file at path begins as a baseline does.
result<bool> begins_as_baseline(const std::string& path) {
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot read it");
  char first_bytes[64];
  const ssize_t got = platform::read_some(fd, first_bytes, sizeof first_bytes);
  const int read_error = errno;
  platform::close_file(fd);
  if (got < 0) return errno_error("cannot read it", read_error);
  return starts_as_baseline(std::string_view(first_bytes, static_cast<std::size_t>(got)));
}

}  // namespace

host_status check_baseline_target(const std::string& named, const std::string& rules) {
  const result<std::string> target = file_to_replace(named);
  if (!target.ok()) return target.error();
  platform::file_facts facts, rule_facts;
  // Nothing there yet; a look that fails otherwise fails the write too, with its reason.
  if (platform::look_at(target.value(), platform::links::followed, facts)) return std::nullopt;
  const std::string refused = "cannot write the baseline " + named + ": ";
  if (!platform::look_at(rules, platform::links::followed, rule_facts) && rule_facts.identity == facts.identity)
    return host_error(refused + "it is the rule file");
  const result<bool> baseline = begins_as_baseline(target.value());
  if (!baseline.ok()) return host_error(refused + baseline.error().message());
  if (!baseline.value())
    return host_error(refused + "it is not a velmir baseline (its first line is not \"" +
                      std::string(baseline_header) + "\"), so it is left as it is");
  return std::nullopt;
}

result<baseline_entries> read_baseline(const std::string& path) {
  const result<int> opened = open_regular(path);
  if (!opened.ok()) return opened.error();
  const int fd = opened.value();
  std::string text;
  std::vector<char> chunk(64 << 10);
  for (;;) {
    const ssize_t got = platform::read_some(fd, chunk.data(), chunk.size());
    if (got < 0) {
      const host_error why = errno_error("cannot read the baseline " + path);
      platform::close_file(fd);
      return why;
    }
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  platform::close_file(fd);
  return parse_baseline(text, path);
}

host_status write_baseline(const std::string& named, const baseline_entries& entries) {
  const result<std::string> target = file_to_replace(named);
  if (!target.ok()) return target.error();
  const std::string& path = target.value();
  const std::string text = format_baseline(entries);
  std::string temporary = path + ".tmp-XXXXXX";
  int fd;
  {
    // An interrupt while the file is written removes it.
    auto lock = interrupt_guard::hold();
    fd = platform::create_temporary(temporary);
    if (fd < 0)
      return errno_error("cannot write the baseline " + path + ": cannot make a temporary file in " + folder_of(path));
    interrupt_guard::watch_file(temporary);
  }
  host_status why = fill(fd, temporary, path, text);
  if (platform::close_file(fd) != 0 && !why) why = errno_error("close " + temporary);
  if (!why) {
    if (const std::error_code error = platform::replace_file(temporary, path))
      why = host_error("rename " + temporary + ": " + error.message());
  }
  {
    auto lock = interrupt_guard::hold();
    if (why) platform::remove_file(temporary);
    interrupt_guard::forget_file();
  }
  if (why) return host_error("cannot write the baseline " + path + ": " + why->message());
  if (const std::optional<std::string> undone = platform::sync_folder(folder_of(path)))
    return host_error("the baseline " + path + " was written, but cannot " + *undone);
  return std::nullopt;
}

}  // namespace velmir::host
