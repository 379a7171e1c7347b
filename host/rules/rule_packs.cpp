/*
 * Finds rule packs in one folder and turns them into a path, a listing or an error text. One scan
 * of the folder, sorted by name, serves both the listing and the error for an unknown name; a pack
 * asked for by name is looked up directly first. Nothing is cached, so a call sees the folder as
 * it is then.
 */
#include "host/rules/rule_packs.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "host/places/program_places.h"
#include "scanner/rules/rule_loader.h"

namespace velmir::host {
namespace {

constexpr std::string_view pack_suffix = ".ini";

struct pack {
  std::string name;
  std::filesystem::path file;
};

// The packs in folder, by name; none when it cannot be read.
std::vector<pack> packs_in(const std::filesystem::path& folder) {
  std::vector<pack> packs;
  std::error_code error;
  // A failure midway ends the loop without throwing and keeps the packs found so far.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file_name = utf8_of(entry->path().filename());
    if (!file_name.ends_with(pack_suffix)) continue;
    // A file called just ".ini" leaves an empty name, which is_pack_name refuses.
    const std::string name = file_name.substr(0, file_name.size() - pack_suffix.size());
    // Kept apart from the loop's error, so that an entry whose kind cannot be read is skipped and
    // the scan goes on.
    std::error_code kind_error;
    if (is_pack_name(name) && entry->is_regular_file(kind_error)) packs.push_back({name, entry->path()});
  }
  std::sort(packs.begin(), packs.end(), [](const pack& a, const pack& b) { return a.name < b.name; });
  return packs;
}

std::string names_of(const std::vector<pack>& packs) {
  std::string names;
  for (const pack& each : packs) names += (names.empty() ? "" : ", ") + each.name;
  return names;
}

// The pack's first line, without the "NAME: " it begins with.
std::string purpose_of(const pack& each) {
  std::ifstream in(each.file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  // Binary mode keeps the "\r" of a CRLF line end.
  if (line.ends_with('\r')) line.pop_back();
  const std::string lead = each.name + ": ";
  return line.starts_with(lead) ? line.substr(lead.size()) : line;
}

}  // namespace

bool is_pack_name(std::string_view value) {
  // all_of holds for an empty range, hence the separate test for empty.
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

result<std::string> pack_file(const std::string& name, const std::filesystem::path& folder,
                              const std::vector<std::string>& shipped) {
  const std::filesystem::path file = folder / (name + std::string(pack_suffix));
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) return utf8_of(file);
  // The shipped names matter only once the file was not found: they choose which error is told.
  if (std::find(shipped.begin(), shipped.end(), name) != shipped.end())
    return host_error("the rule pack " + name + " is missing: expected " + utf8_of(file) +
                      " (is velmir installed whole?)");
  const std::vector<pack> packs = packs_in(folder);
  if (packs.empty())
    return host_error("no rule pack named " + name + ", and no packs are installed in " + utf8_of(folder));
  return host_error("no rule pack named " + name + "; the installed packs are " + names_of(packs) +
                    " (see --list-rules)");
}

std::vector<std::string> shipped_packs() {
  std::vector<std::string> names;
  std::string_view list = VELMIR_SHIPPED_PACKS;
  while (!list.empty()) {
    // Without a comma left, find gives npos, which min turns into the rest's length. "a,bc" yields
    // "a" and drops two characters, then yields "bc" and drops min(3, 2), which empties the list
    // and ends the loop.
    const std::size_t end = std::min(list.find(','), list.size());
    names.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

result<std::vector<std::string>> pack_listing(const std::filesystem::path& folder) {
  const std::vector<pack> packs = packs_in(folder);
  if (packs.empty()) return host_error("no rule packs are installed in " + utf8_of(folder));
  std::size_t width = 0;
  for (const pack& each : packs) width = std::max(width, each.name.size());
  std::vector<std::string> lines;
  for (const pack& each : packs) {
    velmir::rule_table table;
    const std::string file = utf8_of(each.file);
    if (velmir::load_rule_file(file.c_str(), table) != velmir::load_status::loaded)
      return host_error("the rule pack " + each.name + " in " + file + " does not load");
    std::string line = each.name;
    line.resize(width + 2, ' ');
    const std::string count = std::to_string(table.size());
    // Counts are right-aligned to four places: "37" gets two blanks. The size test keeps the
    // unsigned subtraction from wrapping on a count of five digits or more.
    line += std::string(count.size() < 4 ? 4 - count.size() : 0, ' ') + count + " entries  " + purpose_of(each);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace velmir::host
