#include "lsp/rule_files.h"

#include <system_error>

#include "host/rules/rule_discovery.h"
#include "lsp/document_hits.h"

namespace velmir::lsp {
namespace {

// What velmir says for rules that did not load: the lines of any scan.
std::string load_error_of(const velmir::rule_run& rules, const std::string& path) {
  std::string said;
  for (const std::string& note : scan_document(rules, path, {}).notes) said += (said.empty() ? "" : " ") + note;
  return "cannot use the rule file " + path + (said.empty() ? std::string() : ": " + said);
}

}  // namespace

std::optional<std::string> find_rule_file(const std::string& document_path) {
  const auto found = velmir::host::nearest_rule_file(std::filesystem::path(document_path).parent_path());
  if (!found) return std::nullopt;
  return found->string();
}

std::string resolve_rule_path(const std::string& configured, const std::optional<std::string>& root) {
  const std::filesystem::path path(configured);
  if (path.is_absolute() || !root) return configured;
  return (std::filesystem::path(*root) / path).string();
}

rule_files::file_version rule_files::version_of(const std::string& path) {
  std::error_code error;
  file_version version;
  version.modified = std::filesystem::last_write_time(path, error);
  if (error) return {};
  version.size = std::filesystem::file_size(path, error);
  if (error) return {};
  version.exists = true;
  return version;
}

rule_files::lookup rule_files::rules_of(const std::string& path) {
  entry& known = entries_[path];
  const file_version now = version_of(path);
  const unsigned forgotten = forgotten_.load();
  if (known.version == now && known.forgotten == forgotten) return {known.good, std::nullopt};
  known.version = now;
  known.forgotten = forgotten;
  // A file that is gone takes its rules with it; one that does not load
  // may be in the middle of an edit, and keeps the last that did.
  if (!now.exists) known.good.reset();
  auto loaded = std::make_shared<const velmir::rule_run>(velmir::rule_run::load(path.c_str()));
  if (loaded->loaded()) {
    known.good = std::move(loaded);
    known.failed.reset();
    return {known.good, std::nullopt};
  }
  if (known.failed == now) return {known.good, std::nullopt};
  known.failed = now;
  return {known.good, load_error_of(*loaded, path)};
}

}  // namespace velmir::lsp
