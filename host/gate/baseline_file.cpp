/*
 * Reads a baseline whole into memory before parsing it, and writes one as text formatted in full
 * and handed to a replacing_file, whose commit gives the outcome. The check of the target is a
 * step of its own: write_baseline does not repeat it, so a caller has to ask check_baseline_target
 * first. open_regular hands its descriptor to read_baseline, which closes it after a read error
 * and at the end alike.
 */
#include "host/gate/baseline_file.h"

#include <vector>

#include "host/platform/file_access.h"
#include "host/process/replacing_file.h"

namespace velmir::host {
namespace {

// Only a regular file: a pipe would wait for a writer, and a device such as
// /dev/zero never ends. (Opened not to wait for a writer, which a regular
// file's reads never do.)
result<int> open_regular(const std::string& path) {
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot read the baseline " + path);
  platform::file_facts facts;
  std::optional<host_error> why;
  // The facts come from the open descriptor, not from the path, so they describe the very file
  // that will be read even if the path is replaced meanwhile.
  if (const std::error_code error = platform::look_at_open(fd, facts))
    why = host_error("cannot read the baseline " + path + ": " + error.message());
  else if (facts.kind != platform::file_kind::regular)
    why = host_error("cannot read the baseline " + path + ": not a regular file");
  // Both refusals close the descriptor here; on success it stays open and belongs to the caller.
  if (why) {
    platform::close_file(fd);
    return *why;
  }
  return fd;
}

// Whether the regular file at path begins as a baseline does.
result<bool> begins_as_baseline(const std::string& path) {
  const int fd = platform::open_to_read(path);
  if (fd < 0) return errno_error("cannot read it");
  char first_bytes[64];
  // A file shorter than 64 bytes gives a smaller got, and an empty one 0, so the view below covers
  // only bytes that were read.
  const ssize_t got = platform::read_some(fd, first_bytes, sizeof first_bytes);
  // Kept before close_file, which may overwrite errno.
  const int read_error = errno;
  platform::close_file(fd);
  if (got < 0) return errno_error("cannot read it", read_error);
  return starts_as_baseline(std::string_view(first_bytes, static_cast<std::size_t>(got)));
}

}  // namespace

host_status check_baseline_target(const std::string& named, const std::string& rules) {
  const result<std::string> target = file_to_replace(named, "the baseline");
  if (!target.ok()) return target.error();
  platform::file_facts facts, rule_facts;
  // Nothing there yet; a look that fails otherwise fails the write too, with its reason.
  if (platform::look_at(target.value(), platform::links::followed, facts)) return std::nullopt;
  const std::string refused = "cannot write the baseline " + named + ": ";
  // Compared by identity, not by name, so the rule file is recognised through a link or another
  // spelling of its path. When the rules cannot be looked at, this test is passed over and the
  // first line still decides.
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
      // Built before close_file, which may change the errno it reports.
      const host_error why = errno_error("cannot read the baseline " + path);
      platform::close_file(fd);
      return why;
    }
    // Only 0 means the end; a read shorter than the chunk goes round again.
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  platform::close_file(fd);
  return parse_baseline(text, path);
}

host_status write_baseline(const std::string& path, const baseline_entries& entries) {
  const std::string text = format_baseline(entries);
  result<std::unique_ptr<replacing_file>> file = replacing_file::create(path, "the baseline");
  if (!file.ok()) return file.error();
  std::fwrite(text.data(), 1, text.size(), file.value()->stream());
  return file.value()->commit();
}

}  // namespace velmir::host
