// Fuzzes the host's mapping of the DOS-style paths that the filter hands
// over. The input is the path, up to its first byte 0, as the filter's
// zero-terminated string would carry it.
//
// Checked: a path is either accepted or refused with a reason; an accepted
// path lies strictly inside the private directory, as one "/"-separated name
// per DOS name other than ".", each folded to lower case, with no empty name,
// no "." and no ".."; and only paths on the root of drive C: are accepted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/services/dos_path.h"

#include "fuzz_check.h"

namespace {

using velmir_fuzz::check;

constexpr std::string_view drive_c_root = "/tmp/velmir-host-Ab12Cd/c";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::string lower(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

void check_accepted(std::string_view dos_path, const std::string& host_path) {
  check(dos_path.size() >= 3 && (dos_path[0] == 'c' || dos_path[0] == 'C') && dos_path[1] == ':' &&
            dos_path[2] == '\\',
        "only paths from the root of drive C: are accepted");
  check(host_path.size() > drive_c_root.size() + 1 && host_path.starts_with(drive_c_root) &&
            host_path[drive_c_root.size()] == '/',
        "an accepted path lies strictly inside the private directory");

  std::vector<std::string> expected;
  for (std::string_view name : split(dos_path.substr(3), '\\')) {
    check(name != "..", "a path with \"..\" is refused");
    check(!name.empty(), "a path with an empty name is refused");
    if (name != ".") expected.push_back(lower(name));
  }
  std::vector<std::string_view> names = split(std::string_view(host_path).substr(drive_c_root.size() + 1), '/');
  check(names.size() == expected.size(), "each DOS name but \".\" becomes one name");
  for (std::size_t i = 0; i < names.size(); ++i) {
    check(!names[i].empty() && names[i] != "." && names[i] != "..",
          "a mapped path has no empty name, no \".\" and no \"..\"");
    check(names[i] == expected[i], "each name is the DOS name folded to lower case");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view dos_path = input.substr(0, input.find('\0'));
  std::string path(dos_path);  // its own allocation, so ASan sees any read past its end

  velmir::host::dos_path_mapping mapped = velmir::host::map_dos_path(path, drive_c_root);
  if (mapped.accepted()) {
    check_accepted(path, mapped.host_path);
  } else {
    check(mapped.host_path.empty(), "a refused path maps to nothing");
  }
  return 0;
}
