// The rule files of a session: which one a document is checked against,
// and each one loaded once, again when it changes, keeping the last rules
// that loaded when a new version does not, but none once the file is gone.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "scanner/rule_run.h"

namespace velmir::lsp {

// The nearest VELMIR.INI or .velmir.ini in the document's folder or above it.
std::optional<std::string> find_rule_file(const std::string& document_path);

// A configured path: as it is when absolute, else in `root` (the current
// folder when there is none).
std::string resolve_rule_path(const std::string& configured, const std::optional<std::string>& root);

class rule_files {
 public:
  struct lookup {
    std::shared_ptr<const velmir::rule_run> rules;  // null when no version ever loaded, or the file is gone
    std::optional<std::string> error;               // a load that failed, told once per version of the file
  };

  // The rules of `path`, loaded again when its modification time or size
  // has changed, or when forget_versions() was called since. Called from
  // one thread only: the one that scans.
  lookup rules_of(const std::string& path);

  // The files may have changed: the next look-up of each loads it again.
  // From any thread, and never waits for a load.
  void forget_versions() { forgotten_.fetch_add(1); }

 private:
  struct file_version {
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator==(const file_version&) const = default;
  };
  struct entry {
    std::shared_ptr<const velmir::rule_run> good;
    std::optional<file_version> version;  // of the last load tried
    unsigned forgotten = 0;               // forgotten_ at that load
    std::optional<file_version> failed;   // the last version whose failure was told
  };
  static file_version version_of(const std::string& path);

  std::atomic<unsigned> forgotten_{0};
  std::map<std::string, entry> entries_;
};

}  // namespace velmir::lsp
