#include "host/platform/file_access.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <memory>

#include "host/platform/windows_owner_only.h"
#include "host/platform/windows_text.h"

namespace velmir::host::platform {
namespace {

// The C runtime's calls take an unsigned int count; a shorter read is one
// the callers already go on from.
unsigned int clamped(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<unsigned int>(count); }

// The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined;
// high 1 and low 5 give 4294967301.
std::uint64_t joined_halves(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// The hint is the size, which a folder's listing gives too.
std::error_code facts_of(HANDLE file, bool link_not_followed, file_facts& facts) {
  // Filled in first, so that a pipe or a console returns success with kind other and zeros for the
  // rest.
  facts = {file_kind::other, {0, 0, 0}, 0};
  if (::GetFileType(file) != FILE_TYPE_DISK) return {};
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(file, &information)) return last_windows_error();
  const DWORD attributes = information.dwFileAttributes;
  // Tested before the folder attribute, because a link to a folder carries both. When links are
  // followed the handle is the target's, and this test is left out.
  if (link_not_followed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    facts.kind = file_kind::link;
  else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    facts.kind = file_kind::folder;
  else
    facts.kind = file_kind::regular;
  // The third value is only the hint, which file_identity's equality does not compare: volume and
  // file index alone decide.
  facts.identity = {information.dwVolumeSerialNumber,
                    joined_halves(information.nFileIndexHigh, information.nFileIndexLow),
                    joined_halves(information.nFileSizeHigh, information.nFileSizeLow)};
  facts.size = joined_halves(information.nFileSizeHigh, information.nFileSizeLow);
  return {};
}

struct handle_closer {
  // unique_ptr calls this for any pointer but null, so a failed open must be stored as null and
  // not as INVALID_HANDLE_VALUE.
  void operator()(HANDLE file) const { ::CloseHandle(file); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// Opened to look at only, folders too.
owned_handle open_to_look_at(const std::string& path, links how) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; FILE_FLAG_OPEN_REPARSE_POINT
  // opens the link itself in place of its target.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (how == links::not_followed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Asks for the attributes alone and shares everything, so that the look neither fails on a file
  // others have open nor keeps them from writing, renaming or deleting it.
  HANDLE file = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              flags, nullptr);
  return owned_handle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Whether path names a link (a reparse point), which is not to be opened.
bool is_link(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  // A path that cannot be looked at counts as no link, so the open that follows reports the real
  // error.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int opened(const std::string& path, int flags, links how) {
  if (how == links::not_followed && is_link(path)) {
    // The errno that O_NOFOLLOW gives for a link on POSIX systems, so callers can test for one
    // value.
    errno = ELOOP;
    return -1;
  }
  // _O_BINARY stops the C runtime from changing line ends and from taking byte 26 as the end of a
  // file; _O_NOINHERIT keeps the descriptor from child processes, as O_CLOEXEC does elsewhere.
  return ::_wopen(wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// The call has to stand in the argument itself, or directly before, so that the last error is
// still its own.
std::error_code done_or_last_error(BOOL done) { return done ? std::error_code() : last_windows_error(); }

// Without the \\?\ that GetFinalPathNameByHandleW puts first.
std::wstring without_long_path_prefix(std::wstring path) {
  // "\\?\UNC\server\share" keeps its text from index 7, "\server\share", and gets one more
  // backslash in front: "\\server\share".
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

std::error_code look_at(const std::string& path, links how, file_facts& facts) {
  const owned_handle file = open_to_look_at(path, how);
  if (!file) return last_windows_error();
  return facts_of(file.get(), how == links::not_followed, facts);
}

std::error_code look_at_open(int fd, file_facts& facts) {
  // The handle still belongs to fd and must not be closed here, so it is not put in an
  // owned_handle.
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::bad_file_descriptor);
  return facts_of(file, false, facts);
}

// Windows has no FIFO that blocks an open.
int open_to_read(const std::string& path, links how) { return opened(path, _O_RDONLY, how); }

int open_existing(const std::string& path, access mode) {
  const int flags = mode == access::read ? _O_RDONLY : mode == access::write ? _O_WRONLY : _O_RDWR;
  return opened(path, flags, links::not_followed);
}

// Only inside the private directory, whose folders let its owner alone in:
// the new file takes that from them.
int create_private_file(const std::string& path) {
  return opened(path, _O_WRONLY | _O_CREAT | _O_TRUNC, links::not_followed);
}

ssize_t read_some(int fd, void* buffer, std::size_t bytes) { return ::_read(fd, buffer, clamped(bytes)); }

ssize_t read_at(int fd, void* buffer, std::size_t bytes, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // ReadFile at an offset moves the handle's position too, where pread
  // does not: it is put back, for the reads by read_some that follow.
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    errno = EIO;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const bool read = ::ReadFile(file, buffer, clamped(bytes), &got, &at);
  const bool at_end = !read && ::GetLastError() == ERROR_HANDLE_EOF;
  if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || (!read && !at_end)) {
    errno = EIO;
    return -1;
  }
  return read ? static_cast<ssize_t>(got) : 0;
}

ssize_t write_some(int fd, const void* bytes, std::size_t count) { return ::_write(fd, bytes, clamped(count)); }

// Windows has no FIFO that waits for a writer.
void wait_for_input(int, int) {}

int close_file(int fd) { return ::_close(fd); }

int create_temporary(std::string& name) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The same demand as mkstemp's; it also keeps the loop below from writing before the start of a
  // short name.
  if (name.size() < 6 || name.compare(name.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  // The process id goes into the upper half, so that two processes started in the same tick begin
  // with different seeds.
  std::uint64_t seed = ::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t at = name.size() - 6; at < name.size(); ++at) {
      // Unsigned arithmetic wraps, which this generator counts on. Its low bits repeat after short
      // periods, so the digit is taken from bit 33 upward; the remainder by 36 stays inside
      // digits.
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      name[at] = digits[(seed >> 33) % 36];
    }
    // _O_EXCL makes the open fail when the name exists, so it is this call and not the digits that
    // guarantees a new file.
    const int fd = ::_wopen(wide(name).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    // Only a taken name is worth another try. After 100 of them the function returns -1 with errno
    // still EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::error_code give_mode_of(const std::string&, int) { return {}; }

std::FILE* stream_of(int fd) { return ::_fdopen(fd, "wb"); }

std::error_code sync_file(int fd) {
  // _commit reports through errno and not through the last Windows error, hence the generic
  // category.
  return ::_commit(fd) == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
}

std::optional<std::string> sync_folder(const std::string&) { return std::nullopt; }

std::error_code remove_file(const std::string& path) { return done_or_last_error(::DeleteFileW(wide(path).c_str())); }

std::error_code remove_folder(const std::string& path) {
  return done_or_last_error(::RemoveDirectoryW(wide(path).c_str()));
}

// The folder takes its parent's inheritable access list: in the private
// directory, its owner's alone.
std::error_code make_folder(const std::string& path) {
  return done_or_last_error(::CreateDirectoryW(wide(path).c_str(), nullptr));
}

// A hard link needs no privilege, only the same volume; a symbolic link
// serves across volumes where the user may make one.
std::error_code make_alias(const std::string& target, const std::string& alias) {
  const std::wstring link = wide(alias);
  const std::wstring file = wide(target);
  if (::CreateHardLinkW(link.c_str(), file.c_str(), nullptr)) return {};
  // Saved before the second attempt replaces the last error; when both fail, the caller gets the
  // hard link's reason.
  const std::error_code hard_link_error = last_windows_error();
  if (::CreateSymbolicLinkW(link.c_str(), file.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) return {};
  return hard_link_error;
}

// In the temporary folder, deleted by the system once the last handle to
// it closes.
int anonymous_file() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With 0 as its number GetTempFileNameW picks a free name and creates an empty file under it,
  // which CREATE_ALWAYS below then opens again.
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"vlm", 0, name) == 0) {
    errno = EIO;
    return -1;
  }
  const HANDLE file =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // No handle exists that would delete the empty file on closing, so it has to be removed by name.
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    errno = EIO;
    return -1;
  }
  // On success the descriptor owns the handle: close_file closes both, and the file goes with
  // them. On failure the handle is still this function's to close.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

const char* const null_device = "NUL";

// Windows runs any regular file it can read as a program; whether it is one
// shows when it starts.
bool is_runnable(const std::string& path) {
  file_facts facts;
  return !look_at(path, links::followed, facts) && facts.kind == file_kind::regular;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails and is not turned into a copy.
// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, which leaves sync_folder
// nothing to do.
std::error_code replace_file(const std::string& from, const std::string& to) {
  return done_or_last_error(
      ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

// Under the user's folder for temporary files, with an access list that
// lets the current user alone in, inherited by all that is made inside and
// not by what lies above.
std::error_code make_private_folder(std::string& made, std::string& base) {
  wchar_t temporary[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return last_windows_error();
  base = utf8(std::wstring(temporary, length));
  std::error_code error;
  // Has to live until the folder is made, as CreateDirectoryW reads the attributes it holds.
  const std::unique_ptr<owner_only_access> access = owner_only_access::make(error);
  if (!access) return error;
  // A name taken by another run is tried again with the next one.
  const std::wstring stem = std::wstring(temporary, length) + L"velmir-host-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (std::uint64_t attempt = ::GetTickCount64();; ++attempt) {
    // Process 42 at tick 1234567 tries "velmir-host-42-234567" first, then the same with 234568.
    std::wstring name = stem + std::to_wstring(attempt % 1000000);
    if (::CreateDirectoryW(name.c_str(), access->attributes())) {
      made = utf8(name);
      return {};
    }
    // Any other failure, such as a missing parent folder, would come back for each name, and the
    // loop has no limit of its own.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return last_windows_error();
  }
}

std::optional<std::string> resolved_path(const std::string& path) {
  const owned_handle file = open_to_look_at(path, links::followed);
  if (!file) return std::nullopt;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                                     static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    // On success the length leaves out the closing zero and so is below the buffer's size. When
    // the buffer is too small, it is the size needed with the zero: 300 for a path of 299 letters,
    // which fits in the next round.
    if (length < final_path.size()) {
      final_path.resize(length);
      return utf8(without_long_path_prefix(std::move(final_path)));
    }
    final_path.resize(length);
  }
}

// The system gives each name its case on the disk: it is asked for all.
std::optional<std::string> resolved_path_in(const std::string&, const std::string&, const std::string& path) {
  return resolved_path(path);
}

std::optional<std::string> current_folder() {
  // Asked with no buffer, the call gives the size with the closing zero; the second call gives the
  // length without it.
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring folder(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, folder.data());
  // A count not below length means that the current folder changed to one with a longer name
  // between the two calls.
  if (written == 0 || written >= length) return std::nullopt;
  folder.resize(written);
  return utf8(folder);
}

// A root ends in its separator: "C:\", "\\server\share\" or "\".
std::optional<std::string> parent_folder(const std::string& absolute) {
  const std::size_t separator = last_separator(absolute);
  if (separator == std::string::npos || separator + 1 == absolute.size()) return std::nullopt;
  // The separator stays where the parent is a root: "C:\dir" gives "C:\", since "C:" alone would
  // mean the drive's current folder. "C:\a\b" gives "C:\a".
  const bool under_root = separator == 0 || (separator == 2 && absolute[1] == ':');
  return absolute.substr(0, under_root ? separator + 1 : separator);
}

bool is_separator(char byte) { return byte == '/' || byte == '\\'; }

// A path from the current drive's root ("\\x") counts too: it does not
// depend on the current folder's place on the drive.
bool is_absolute(std::string_view path) {
  if (!path.empty() && is_separator(path.front())) return true;
  // "C:\x" is absolute; "C:x" is not, because it starts from the current folder of drive C.
  return path.size() >= 3 && is_drive(path.substr(0, 2)) && is_separator(path[2]);
}

bool is_drive(std::string_view name) {
  const auto letter = [](char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); };
  return name.size() == 2 && letter(name[0]) && name[1] == ':';
}

std::string joined(const std::string& folder, const std::string& name) {
  // A "/" at the end counts too: "src/" and "a" give "src/a", "src" and "a" give "src\a".
  return (!folder.empty() && is_separator(folder.back())) ? folder + name : folder + "\\" + name;
}

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string with_native_separators(std::string relative) {
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return relative;
}

void sort_in_walk_order(std::vector<std::string>& paths) {
  // A backslash is 92 but "/" is 47, so without the change "a\b" would sort after "a0" (48) and
  // the order would differ from POSIX systems. The cast makes UTF-8 bytes above 127 sort after
  // ASCII though char is signed.
  const auto as_posix = [](char byte) { return static_cast<unsigned char>(byte == '\\' ? '/' : byte); };
  std::sort(paths.begin(), paths.end(), [&as_posix](const std::string& left, const std::string& right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [&as_posix](char a, char b) { return as_posix(a) < as_posix(b); });
  });
}

bool is_terminal(std::FILE* stream) {
  DWORD mode;
  // GetConsoleMode succeeds only on a console's handle, so files and pipes give false.
  return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))), &mode) != 0;
}

int usable_cores() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) return 1;
  // Each set bit is one core, so a mask of binary 1011 gives 3. Windows reports a mask of 0 for a
  // process with threads in several processor groups, which becomes 1.
  return std::max(std::popcount(static_cast<std::uint64_t>(process_mask)), 1);
}

// The C runtime's own table of descriptors is what runs out.
std::string open_file_limit_note() {
  return " (the C runtime's limit of " + std::to_string(_getmaxstdio()) + " open files is too low)";
}

}  // namespace velmir::host::platform
