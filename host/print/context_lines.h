// The lines around a hit, read again from the file being checked as the
// scanner read it, for a report that shows the code: the hit's line and one
// line on either side. Hits come in line order, so the file is read once
// forwards; a hit on an earlier line starts the reading over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/error/host_error.h"
#include "host/gate/hit_line_text.h"

namespace velmir::host {

struct numbered_line {
  std::int64_t number = 0;
  std::string text;
};

// Valid until the next question; before and after are null where the file
// has no such line.
struct hit_context {
  const numbered_line* before = nullptr;
  const numbered_line* line = nullptr;
  const numbered_line* after = nullptr;
};

class context_lines {
 public:
  // The lines around line number of the file at path (as shown: the path
  // as given or found by the walk). Null when the file is not a regular
  // file, whose text cannot be read again; an error for a line past its end.
  result<const hit_context*> around(std::string_view path, std::int64_t number);

 private:
  host_status restart(std::string_view path);
  // Reads one more line into the window; false at the end of the file.
  result<bool> read_one();

  std::string path_;
  bool open_ = false;
  source_line_reader reader_;
  bool ended_ = false;
  std::int64_t next_number_ = 1;  // of the line the reader gives next
  // The last three lines read, by number % 3.
  std::array<numbered_line, 3> window_;
  hit_context context_;
  std::string storage_;
};

}  // namespace velmir::host
