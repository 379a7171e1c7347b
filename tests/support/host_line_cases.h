// Small sources that the host reports alike on every system: LF and CRLF
// line ends, and allow markers on the hit's line and on the line before,
// which make the host read the file again after the scan. The Linux host's
// tests and the Windows host's tests run the same table.
#pragma once

#include <string>
#include <vector>

#include "support/rule_file.h"

namespace velmir::test {

inline const std::string host_line_rules = rule_file_with_apis("gets(=1;no bound;fgets\n");

struct host_line_case {
  const char* name;
  std::string source;  // the bytes of m.c
  std::string out;     // of `velmir-host rules.ini m.c`
  int exit_status;
};

inline std::vector<host_line_case> host_line_cases() {
  const std::string hit_on_1 = "m.c:1:1: warning: gets(,no bound. Fix: fgets\n";
  const std::string hit_on_2 = "m.c:2:1: warning: gets(,no bound. Fix: fgets\n";
  return {
      {"LF", "gets(x);\n", hit_on_1, 1},
      {"CRLF", "gets(x);\r\n", hit_on_1, 1},
      {"CRLF, hit on line 2", "int a;\r\ngets(x);\r\n", hit_on_2, 1},
      {"marker on the line, LF", "gets(x); // velmir: allow\n", "", 0},
      {"marker on the line, CRLF", "gets(x); // velmir: allow\r\n", "", 0},
      {"marker on the line before, LF", "// velmir: allow-next-line\ngets(x);\n", "", 0},
      {"marker on the line before, CRLF", "// velmir: allow-next-line\r\ngets(x);\r\n", "", 0},
      {"marker of the line before, LF", "// velmir: allow\ngets(x);\n", hit_on_2, 1},
  };
}

}  // namespace velmir::test
