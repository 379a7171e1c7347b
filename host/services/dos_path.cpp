/*
 * Turns a filter's drive C: path into a lower-case path under drive_c_root, or into a refusal that
 * quotes the path and says why. The drive prefix is checked first, then each name between
 * backslashes, and the first bad one ends the work.
 */
#include "host/services/dos_path.h"

namespace velmir::host {
namespace {

dos_path_mapping refuse(std::string_view dos_path, std::string_view why) {
  std::string text = "path \"";
  text.append(dos_path);
  text += "\" refused: ";
  text.append(why);
  return {{}, std::move(text)};
}

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

dos_path_mapping map_dos_path(std::string_view dos_path, std::string_view drive_c_root) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return refuse(dos_path, "it names no drive");
  if (fold_ascii(dos_path[0]) != 'c') return refuse(dos_path, "only drive C: is mapped");
  if (dos_path.size() < 3 || dos_path[2] != '\\')
    return refuse(dos_path, "it does not start at the root of drive C:");

  std::string host_path(drive_c_root);
  bool names_a_file = false;
  std::string_view rest = dos_path.substr(3);
  // Under "/r", "C:\Tmp\.\A.TXT" gives "/r/tmp/a.txt": the "." adds nothing.
  while (true) {
    const std::size_t end = rest.find('\\');
    const std::string_view name = rest.substr(0, end);
    // Catches a doubled or trailing backslash, and also a bare "c:\", whose rest is empty.
    if (name.empty()) return refuse(dos_path, "it holds an empty name");
    if (name == "..") return refuse(dos_path, "it holds \"..\"");
    if (name.find('/') != std::string_view::npos) return refuse(dos_path, "a name holds \"/\"");
    if (name != ".") {
      host_path += '/';
      for (char c : name) host_path += fold_ascii(c);
      names_a_file = true;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // Reached by paths of "." names alone, such as "c:\.", which would give drive_c_root itself.
  if (!names_a_file) return refuse(dos_path, "it names no file");
  return {std::move(host_path), {}};
}

}  // namespace velmir::host
