// The smallest rule file that loads: every section, entries in the first.
#pragma once

#include <string>
#include <string_view>

namespace velmir::test {

// The sections that follow [APIS], all empty.
inline const std::string sections_after_apis =
    "[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n";

// A rule file with every section; apis is the body of the first one.
inline std::string rule_file_with_apis(std::string_view apis) {
  return "[APIS]\n" + std::string(apis) + sections_after_apis;
}

}  // namespace velmir::test
