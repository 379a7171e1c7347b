/*
 * Writes a file so that its old content stays in place until the new one is complete. create
 * resolves the target and opens a temporary file beside it; commit flushes, syncs, closes and
 * renames that over the target. If this fails, or commit is not called, give_up closes and removes
 * the temporary file. Meanwhile the interrupt guard watches the temporary name.
 */
#include "host/process/replacing_file.h"

#include <filesystem>

#include "host/places/program_places.h"
#include "host/platform/file_access.h"
#include "host/process/interrupt_guard.h"

namespace velmir::host {
namespace {

std::string folder_of(const std::string& path) {
  // A bare name such as report.xml has an empty parent, which stands for the current folder.
  const std::string folder = utf8_of(path_of(path).parent_path());
  return folder.empty() ? "." : folder;
}

}  // namespace

result<std::string> file_to_replace(const std::string& path, const std::string& what) {
  std::string target = path;
  platform::file_facts facts;
  // A link is resolved so that the later rename replaces the file it leads to, not the link.
  if (!platform::look_at(path, platform::links::not_followed, facts) && facts.kind == platform::file_kind::link) {
    std::error_code error;
    target = utf8_of(std::filesystem::weakly_canonical(path_of(path), error));
    if (error) return host_error("cannot write " + what + " " + path + ": cannot follow its link: " + error.message());
  }
  // A target that cannot be looked at passes, so a file not there yet can be created.
  if (!platform::look_at(target, platform::links::followed, facts) && facts.kind != platform::file_kind::regular)
    return host_error("cannot write " + what + " " + path + ": not a regular file");
  return target;
}

result<std::unique_ptr<replacing_file>> replacing_file::create(const std::string& named, const std::string& what) {
  const result<std::string> target = file_to_replace(named, what);
  if (!target.ok()) return target.error();
  const std::string& path = target.value();
  // In the target's own folder, so that the rename stays within one file system.
  std::string temporary = path + ".tmp-XXXXXX";
  int fd;
  {
    // An interrupt from here on removes it.
    auto lock = interrupt_guard::hold();
    fd = platform::create_temporary(temporary);
    if (fd < 0)
      return errno_error("cannot write " + what + " " + path + ": cannot make a temporary file in " + folder_of(path));
    interrupt_guard::watch_file(temporary);
  }
  // From here each early return destroys file, whose give_up closes fd and removes the temporary.
  std::unique_ptr<replacing_file> file(new replacing_file(path, what, temporary, fd, nullptr));
  // An existing file keeps its mode, a new one gets a new file's.
  if (const std::error_code error = platform::give_mode_of(path, fd))
    return host_error("cannot write " + what + " " + path + ": set the mode of " + temporary + ": " + error.message());
  file->stream_ = platform::stream_of(fd);
  if (file->stream_ == nullptr) return errno_error("cannot write " + what + " " + path);
  return file;
}

replacing_file::~replacing_file() {
  if (!done_) give_up();
}

void replacing_file::give_up() {
  done_ = true;
  if (stream_ != nullptr)
    std::fclose(stream_);
  else if (fd_ >= 0)
    platform::close_file(fd_);
  stream_ = nullptr;
  fd_ = -1;
  auto lock = interrupt_guard::hold();
  platform::remove_file(temporary_);
  interrupt_guard::forget_file(temporary_);
}

host_status replacing_file::close_and_rename() {
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) return errno_error("cannot write " + temporary_);
  if (const std::error_code error = platform::sync_file(fd_))
    return host_error("sync " + temporary_ + ": " + error.message());
  const int closed = std::fclose(stream_);
  // Cleared even when fclose failed, since the stream is gone either way and give_up must not
  // close it again.
  stream_ = nullptr;
  fd_ = -1;
  if (closed != 0) return errno_error("close " + temporary_);
  if (const std::error_code error = platform::replace_file(temporary_, path_))
    return host_error("rename " + temporary_ + ": " + error.message());
  return std::nullopt;
}

host_status replacing_file::commit() {
  if (const host_status why = close_and_rename()) {
    give_up();
    return host_error("cannot write " + what_ + " " + path_ + ": " + why->message());
  }
  done_ = true;
  {
    auto lock = interrupt_guard::hold();
    interrupt_guard::forget_file(temporary_);
  }
  // The rename stands by now, so an error from here leaves the new content in place.
  if (const std::optional<std::string> undone = platform::sync_folder(folder_of(path_)))
    return host_error(what_ + " " + path_ + " was written, but cannot " + *undone);
  return std::nullopt;
}

}  // namespace velmir::host
