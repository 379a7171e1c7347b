// The scanner as a library: a rule file loaded once, each engine built at
// most once, then any number of sources scanned, from several threads at
// once. A scan writes into its sink exactly the bytes that
// `velmir RULES SOURCE` writes for that source and gives its exit status.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scanner/report/output_sink.h"

namespace velmir {

inline constexpr int exit_completed = 0;
inline constexpr int exit_usage_or_rules = 1;
inline constexpr int exit_abnormal = 3;

// What one scan reads. Neither the path nor the bytes are copied: they must
// outlive the scan.
class source {
 public:
  // A file, read in text mode; the report names it by `path` as given.
  static source file(const char* path) { return source(path, path, std::nullopt); }
  // A file at `path` that the report names `report_name`, as if it had
  // been given by that name.
  static source file(const char* path, const char* report_name) {
    return source(path, report_name, std::nullopt);
  }
  // Bytes in memory, read as a file of these bytes is read; `name` stands
  // for the path in the report.
  static source in_memory(const char* name, std::string_view bytes) { return source(name, name, bytes); }
  // A file open for reading at `fd`, of which `first_bytes` were read
  // already: the scan reads on from fd after them, so that a caller that
  // looked at a file's start need not open it again. The scan does not
  // close fd. A read that would wait (fd is non-blocking, a FIFO without
  // data) waits until fd or `stop_fd` is readable; once stop_fd is, the scan
  // gives up as on a read error, so that a caller can end a scan that a
  // writer keeps waiting. A regular file worth splitting (scan_options) is
  // read by position from its start instead: `first_bytes` must be its first.
  static source opened(int fd, std::string_view first_bytes, const char* report_name, int stop_fd = -1) {
    source from(report_name, report_name, first_bytes);
    from.fd_ = fd;
    from.stop_fd_ = stop_fd;
    return from;
  }

  const char* path() const { return path_; }
  const char* report_name() const { return report_name_; }
  // Of a source in memory: all its bytes; of an opened file: those read already.
  const std::optional<std::string_view>& bytes() const { return bytes_; }
  // Of an opened file; -1 for the others.
  int descriptor() const { return fd_; }
  int stop_descriptor() const { return stop_fd_; }

 private:
  source(const char* path, const char* report_name, std::optional<std::string_view> bytes)
      : path_(path), report_name_(report_name), bytes_(bytes) {}

  const char* path_;
  const char* report_name_;
  std::optional<std::string_view> bytes_;
  int fd_ = -1;
  int stop_fd_ = -1;
};

enum class scan_outcome {
  completed,
  write_failed,   // the sink failed; the status is exit_abnormal
  out_of_memory,  // the bytes written before stay; the status is exit_abnormal
};

struct scan_result {
  int exit_status;
  scan_outcome outcome;
  int write_error;  // the errno value of a failed write

  // The end of a run whose last step was a write.
  static scan_result after_write(int write_error, int exit_status) {
    if (write_error != 0) return {exit_abnormal, scan_outcome::write_failed, write_error};
    return {exit_status, scan_outcome::completed, 0};
  }
};

// How one scan may use several threads. A regular file or bytes in memory
// of at least `split_from` bytes are cut into pieces of whole lines that
// `threads` threads scan at once; the report is the same, byte for byte, as
// that of one thread. Any other source is read by one thread, as it comes.
struct scan_options {
  int threads = 1;
  // A smaller source alone gains from threads too (4.5 MB of C by 4
  // threads: 0.7 x one thread's time), but one of many scanned side by
  // side, as the host scans a tree, finds the cores busy already.
  std::size_t split_from = std::size_t{16} << 20;
  // The largest piece. Measured on a 100 MB source with 2 to 15 threads:
  // a piece that a thread reads and then scans stays in the core's cache,
  // and each thread's fresh memory, which costs its page faults, is small.
  std::size_t piece_size = std::size_t{512} << 10;
  // The report bytes per thread that the pieces ahead of the one being
  // written may hold in all; past them, a piece waits for its turn.
  std::size_t held_bytes = std::size_t{1} << 20;
};

class rule_run {
 public:
  // Never throws: rules that do not load, even for want of memory, give a
  // run whose every scan ends as velmir ends for them.
  static rule_run load(const char* rules_path);

  rule_run(rule_run&&) noexcept;
  rule_run& operator=(rule_run&&) noexcept;
  ~rule_run();

  bool loaded() const { return rules_ != nullptr; }

  // Tells the run that its scans are to read about `bytes` more in all,
  // such as the sizes of the files a walk has found. A run of many small
  // sources then builds the engines that only so many bytes pay for, as
  // one large source does. Any thread may call it, at any time.
  void expect_bytes(std::size_t bytes) const;

  scan_result scan(const source& from, output_sink& out) const { return scan(from, out, scan_options{}); }
  scan_result scan(const source& from, output_sink& out, const scan_options& options) const;

 private:
  struct loaded_rules;

  rule_run() = default;

  std::unique_ptr<const loaded_rules> rules_;
  std::string load_error_;      // velmir's lines for rules that did not load
  bool out_of_memory_ = false;  // during the load
};

}  // namespace velmir
