/* Preloaded into velmir-host by the fault tests, never shipped: counts the
 * host's calls of the system functions below and makes one of them fail,
 * the one that VELMIR_HOST_FAULT names ("open:3" is the third open).
 * VELMIR_HOST_FAULT_COUNTS names a file that receives the counts when the
 * host ends. The shim takes itself out of the environment as it loads, so
 * the scanners that the host starts run untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum call_kind { open_call, read_call, close_call, unlink_call, rename_call, mkdir_call,
                 mkdtemp_call, spawn_call, kind_count };
static const char* const kind_names[kind_count] = {"open",   "read",  "close",   "unlink",
                                                   "rename", "mkdir", "mkdtemp", "posix_spawn"};

static int failing_kind = -1;
static long failing_at;
static long counts[kind_count];
static char counts_path[4096];

__attribute__((constructor)) static void read_fault_plan(void) {
  const char* fault = getenv("VELMIR_HOST_FAULT");
  const char* path = getenv("VELMIR_HOST_FAULT_COUNTS");
  if (fault != NULL) {
    const char* colon = strchr(fault, ':');
    for (int kind = 0; colon != NULL && kind < kind_count; ++kind) {
      if (strlen(kind_names[kind]) == (size_t)(colon - fault) &&
          strncmp(fault, kind_names[kind], (size_t)(colon - fault)) == 0) {
        failing_kind = kind;
        failing_at = atol(colon + 1);
      }
    }
  }
  if (path != NULL) snprintf(counts_path, sizeof counts_path, "%s", path);
  unsetenv("LD_PRELOAD");
  unsetenv("VELMIR_HOST_FAULT");
  unsetenv("VELMIR_HOST_FAULT_COUNTS");
}

__attribute__((destructor)) static void write_counts(void) {
  if (counts_path[0] == '\0') return;
  FILE* out = fopen(counts_path, "w");
  if (out == NULL) return;
  for (int kind = 0; kind < kind_count; ++kind) fprintf(out, "%s %ld\n", kind_names[kind], counts[kind]);
  fclose(out);
}

/* Counts the call and tells whether it is the one to fail. */
static int fails(enum call_kind kind) { return ++counts[kind] == failing_at && failing_kind == (int)kind; }

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (fails(open_call)) return errno = EACCES, -1;
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (fails(open_call)) return errno = EACCES, -1;
  return REAL(open64)(path, flags, mode);
}

/* What _FORTIFY_SOURCE makes of an open whose flags are not known when it
 * is compiled, and of a read into a buffer of known size, as in a package
 * build. */
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
ssize_t __read_chk(int fd, void* buffer, size_t bytes, size_t buffer_size);

int __open_2(const char* path, int flags) {
  if (fails(open_call)) return errno = EACCES, -1;
  return REAL(__open_2)(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (fails(open_call)) return errno = EACCES, -1;
  return REAL(__open64_2)(path, flags);
}

ssize_t __read_chk(int fd, void* buffer, size_t bytes, size_t buffer_size) {
  if (fails(read_call)) return errno = EIO, -1;
  return REAL(__read_chk)(fd, buffer, bytes, buffer_size);
}

ssize_t read(int fd, void* buffer, size_t bytes) {
  if (fails(read_call)) return errno = EIO, -1;
  return REAL(read)(fd, buffer, bytes);
}

/* The descriptor is closed all the same, as a failing close does. */
int close(int fd) {
  int fail = fails(close_call);
  int result = REAL(close)(fd);
  if (fail) return errno = EIO, -1;
  return result;
}

int unlink(const char* path) {
  if (fails(unlink_call)) return errno = EACCES, -1;
  return REAL(unlink)(path);
}

int rename(const char* from, const char* to) {
  if (fails(rename_call)) return errno = ENOSPC, -1;
  return REAL(rename)(from, to);
}

int mkdir(const char* path, mode_t mode) {
  if (fails(mkdir_call)) return errno = ENOSPC, -1;
  return REAL(mkdir)(path, mode);
}

char* mkdtemp(char* pattern) {
  if (fails(mkdtemp_call)) return errno = ENOSPC, (char*)NULL;
  return REAL(mkdtemp)(pattern);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (fails(spawn_call)) return EAGAIN;
  return REAL(posix_spawn)(pid, path, actions, attributes, argv, envp);
}
