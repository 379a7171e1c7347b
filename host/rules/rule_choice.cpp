/*
 * Settles which rule files and paths a run uses, and makes one rule file of them for the scanner.
 * choose_rules tries the explicit choices first, then the old form with a rule file as first
 * argument, then the nearest rule file or the default pack for a folder. Its files then go to
 * one_rule_file, which passes a single file through unread and loads, counts and joins several.
 * Failures come back as values, and no joined file is begun until every table has loaded and the
 * total fits.
 */
#include "host/rules/rule_choice.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/places/program_places.h"
#include "host/platform/file_access.h"
#include "host/road/rule_check.h"
#include "host/rules/rule_discovery.h"
#include "host/rules/rule_join.h"
#include "host/rules/rule_packs.h"
#include "scanner/rule_run.h"
#include "scanner/rules/rule_loader.h"

namespace velmir::host {
namespace {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  // Equal text is enough, even for a file that does not exist. When the file system cannot compare
  // the two, they count as different, so both stay in the list.
  return a == b || std::filesystem::equivalent(path_of(a), path_of(b), error);
}

// Keeps the first spelling and its place: with a.ini known, ./a.ini adds nothing if both name the
// same existing file.
void add_once(std::vector<std::string>& files, std::string file) {
  for (const std::string& known : files)
    if (same_file(known, file)) return;
  files.push_back(std::move(file));
}

result<std::string> named_pack(const std::string& name, const host_options& options) {
  if (options.rule_packs.empty())
    return host_error("cannot find the rule pack " + name +
                      ": where velmir-host lies is not known; give a rule file's path");
  return pack_file(name, path_of(options.rule_packs), shipped_packs());
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path_of(path), error);
}

host_status write_text(const std::string& path, std::string_view text) {
  const int fd = platform::create_private_file(path);
  if (fd < 0) return errno_error("cannot write the joined rules " + path);
  // One call may write less than asked: if 3 of 10 bytes went out, the next round starts at the
  // fourth.
  while (!text.empty()) {
    const ssize_t written = platform::write_some(fd, text.data(), text.size());
    if (written < 0) {
      // The error is built before the close, which could change errno.
      const host_error why = errno_error("cannot write the joined rules " + path);
      platform::close_file(fd);
      return why;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (platform::close_file(fd) != 0) return errno_error("cannot write the joined rules " + path);
  return std::nullopt;
}

}  // namespace

result<rule_choice> choose_rules(const host_options& options, const std::string& current_folder) {
  rule_choice choice;
  if (!options.rule_choices.empty()) {
    for (const std::string& value : options.rule_choices) {
      // A value that is no pack name is taken as a file path without a look at the disk; a missing
      // file shows up when the rules are loaded.
      if (!is_pack_name(value)) {
        add_once(choice.files, value);
        continue;
      }
      result<std::string> pack = named_pack(value, options);
      if (!pack.ok()) return pack.error();
      add_once(choice.files, pack.value());
    }
    choice.paths = options.paths;
    return choice;
  }
  // A path that does not exist is no folder either, so it is taken as the rule file of the old
  // form.
  if (!is_folder(options.rules)) {
    if (options.paths.empty()) return host_error("missing PATH to check (try --help)");
    choice.files = {options.rules};
    choice.paths = options.paths;
    return choice;
  }
  // A folder is never a rule file: every argument is a path.
  choice.paths = {options.rules};
  // The first argument was parsed as the rules but is a path here, so it goes before the others to
  // keep the order of the command line.
  choice.paths.insert(choice.paths.end(), options.paths.begin(), options.paths.end());
  if (const auto found = nearest_rule_file(path_of(current_folder))) {
    choice.files = {utf8_of(*found)};
    return choice;
  }
  result<std::string> pack = named_pack(default_pack, options);
  if (!pack.ok()) return pack.error();
  choice.files = {pack.value()};
  // Only this fallback leaves a note, because here the user neither named the rules nor had a rule
  // file found.
  choice.note = std::string("no VELMIR.INI or .velmir.ini in ") + current_folder +
                " or above it: checking against the rule pack " + default_pack +
                " (--list-rules shows the others)";
  return choice;
}

scanner_rules one_rule_file(const std::vector<std::string>& files, const std::string& joined) {
  if (files.size() == 1) return {files.front(), {}};
  std::vector<velmir::rule_table> tables(files.size());
  std::size_t entries = 0;
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (velmir::load_rule_file(files[index].c_str(), tables[index]) != velmir::load_status::loaded) {
      // The load status alone has no message, so the file is loaded a second time and run on an
      // empty source to get the scanner's own words.
      std::vector<host_error> said = check_loaded_rules(velmir::rule_run::load(files[index].c_str()), files[index]);
      // An empty error list would tell the caller to go on, so a failure without words still gets
      // one.
      if (said.empty()) said.emplace_back("the rule file " + files[index] + " does not load");
      return {{}, said};
    }
    entries += tables[index].size();
  }
  // The sum is tested before anything is written; a total equal to the limit still passes.
  if (entries > joined_entry_limit)
    return {{}, {host_error("the rules given hold " + std::to_string(entries) + " entries together, more than the " +
                            std::to_string(joined_entry_limit) + " of one rule table; give fewer of them")}};
  if (host_status why = write_text(joined, joined_rule_text(tables))) return {{}, {*why}};
  return {joined, {}};
}

}  // namespace velmir::host
