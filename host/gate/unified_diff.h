// Reads the output of git diff -U0 --src-prefix=a/ --dst-prefix=b/ as it
// comes, into the lines it adds: "+++ b/PATH" names the new side of a file
// (C-quoted where the name holds special bytes, "+++ /dev/null" for a file
// deleted), and each hunk "@@ -a,b +c,d @@" adds its "+" lines, counted
// from line c.
// Only the header lines are held, never the lines of a hunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/gate/changed_lines.h"
#include "host/error/host_error.h"

namespace velmir::host {

// The name in a "+++ " line after the prefix, git's quoting undone:
// \a \b \t \n \v \f \r \" \\ and octal \NNN. Nothing when it is malformed.
std::optional<std::string> unquoted_git_path(std::string_view text);

class unified_diff_reader {
 public:
  explicit unified_diff_reader(changed_lines& lines) : lines_(lines) {}

  // The next bytes of the diff, in any pieces.
  host_status feed(std::string_view bytes);
  // At the end of the diff: an error when it stops within a line or hunk.
  host_status finish() const;

 private:
  host_status take_header(const std::string& line);

  changed_lines& lines_;
  std::string line_;                 // the header line read so far
  bool at_line_start_ = true;
  bool skipping_line_ = false;       // within a hunk's line
  std::optional<std::string> file_;  // the new side's path; none for a deleted file
  std::int64_t old_left_ = 0;        // the hunk's lines still to come
  std::int64_t new_left_ = 0;
  std::int64_t new_line_ = 0;        // the new side's number of the hunk's next line
};

}  // namespace velmir::host
