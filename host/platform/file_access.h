// host/platform/: the calls to the system, one file per platform, that know
// nothing of rules, scans or filters: files and folders, starting programs,
// loading libraries, Windows text and command lines.
//
// What the host needs of the file system, one implementation file per
// platform (file_access.cpp for POSIX systems, windows_file_access.cpp).
// Paths are UTF-8 strings everywhere in the host; descriptors are those of
// the C library (the scanner reads and writes them). Calls that fail set
// errno, or give an error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace velmir::host::platform {

enum class file_kind : unsigned char { regular, folder, link, other, unknown };

// A file as the system knows it by any name. hint is cheap to have from a
// folder's listing too (folder_entries.h), so that most files need no look
// of their own to tell that they are not this one.
struct file_identity {
  std::uint64_t volume;
  std::uint64_t file;
  std::uint64_t hint;
  bool operator==(const file_identity& other) const { return volume == other.volume && file == other.file; }
};

struct file_facts {
  file_kind kind;
  file_identity identity;
  std::uint64_t size = 0;  // of a regular file
};

enum class links : unsigned char { followed, not_followed };

// ENOENT (as errc::no_such_file_or_directory) when nothing is there.
std::error_code look_at(const std::string& path, links how, file_facts& facts);
std::error_code look_at_open(int fd, file_facts& facts);

// Opens to read without waiting for a FIFO's writer (reads may wait for
// one); with links::not_followed, a link is not opened. -1 with errno set.
int open_to_read(const std::string& path, links how = links::followed);
enum class access : unsigned char { read, write, read_write };
// An existing file, a link not followed. -1 with errno set.
int open_existing(const std::string& path, access mode);
// A new file, or an emptied one, that its owner alone may read; a link is
// not followed. -1 with errno set.
int create_private_file(const std::string& path);
// Both retry a read that a signal broke into; -1 with errno set. read_at
// leaves the file's position where it was, as pread does.
ssize_t read_some(int fd, void* buffer, std::size_t bytes);
ssize_t read_at(int fd, void* buffer, std::size_t bytes, std::int64_t offset);
ssize_t write_some(int fd, const void* bytes, std::size_t count);
// Waits until fd, opened by open_to_read, or stop_fd can be read: a FIFO
// opened so reads as ended until its first writer has come.
void wait_for_input(int fd, int stop_fd);
int close_file(int fd);

std::error_code remove_file(const std::string& path);
std::error_code remove_folder(const std::string& path);  // an empty one
// Inside the private directory, which already keeps others out.
std::error_code make_folder(const std::string& path);
// A link at alias to target, an absolute path: a symbolic link; on Windows,
// where that may need a privilege, a hard link first.
std::error_code make_alias(const std::string& target, const std::string& alias);
// A file of no name, to read and write, gone once closed. -1 with errno set.
int anonymous_file();
// What reads as empty: "/dev/null", on Windows "NUL".
extern const char* const null_device;
// Whether path is a regular file that this user may run.
bool is_runnable(const std::string& path);
// A new file named name with its last six "X" replaced so that the name is
// new, open to read and write. -1 with errno set.
int create_temporary(std::string& name);
// Gives the open file fd the mode that a file at path has, or that a new
// one there would get (POSIX systems; Windows files take their folder's).
std::error_code give_mode_of(const std::string& path, int fd);
// A stream that writes to fd in binary and owns it; null with errno set.
std::FILE* stream_of(int fd);
// The file's bytes on the disk.
std::error_code sync_file(int fd);
// The folder's entries on the disk, so that a rename in it is (what could
// not be done, as "open the folder: WHY"). Windows's rename has written
// them through already.
std::optional<std::string> sync_folder(const std::string& folder);
// Moves from over to, which may exist.
std::error_code replace_file(const std::string& from, const std::string& to);
// A fresh folder with a name of its own under the user's folder for
// temporary files, that its owner alone may enter; base gets the name of
// the folder it was made in (for messages).
std::error_code make_private_folder(std::string& made, std::string& base);

// Absolute, with "." and ".." and links resolved; nothing when it cannot be.
std::optional<std::string> resolved_path(const std::string& path);
// The same for path, the name name in a folder whose resolved path is
// resolved_folder: on POSIX systems one look where name is a folder's and
// no link, instead of one for each name on the way.
std::optional<std::string> resolved_path_in(const std::string& resolved_folder, const std::string& name,
                                            const std::string& path);
std::optional<std::string> current_folder();
// The folder that holds absolute, a resolved path; nothing for a root.
std::optional<std::string> parent_folder(const std::string& absolute);

bool is_separator(char byte);
// Whether path starts from a root ("/"; on Windows also "C:\" and "\\share").
bool is_absolute(std::string_view path);
// Whether name is a drive's ("C:"), as only Windows has them.
bool is_drive(std::string_view name);
// folder and name with one separator between them.
std::string joined(const std::string& folder, const std::string& name);
// Where the last separator is in path, or npos.
std::size_t last_separator(const std::string& path);
// The path with "/" between its names, as the host's keys have them.
std::string with_slashes(std::string path);
// A relative path with "/" between names (as git lists them) with this
// system's own separator instead.
std::string with_native_separators(std::string relative);
// Byte-wise order of the paths, a separator counting as "/".
void sort_in_walk_order(std::vector<std::string>& paths);

bool is_terminal(std::FILE* stream);
// The cores this process may run on, at least 1.
int usable_cores();
// What to tell where no descriptor was free even for one file: the limit
// of open files (ulimit -n), with its value where known.
std::string open_file_limit_note();

}  // namespace velmir::host::platform
