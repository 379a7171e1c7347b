// One message that the filter posted, as the host hands it to the printer
// the moment it arrives; its strings are valid only during that call.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmir::host {

struct posted_message {
  enum class kind { hit, text };
  kind type;
  std::string_view text;  // as the filter posted it: a hit's message up to its first "~"
  std::string_view file;  // the file being checked, as given or found by the walk
  std::int64_t line = 0;  // hits only
  std::int64_t column = 0;
  // A hit's message with the "~" and all behind it, where the filter's text
  // ends at one; empty where the text is whole.
  std::string_view whole_text = {};
  // The file's path relative to the top of the work tree, "/" between names
  // (host/walk/file_keys.h); empty when the run needs no keys.
  std::string_view key = {};

  // The rule's name, description and fix, as the scanner wrote them.
  std::string_view whole() const { return whole_text.empty() ? text : whole_text; }
};

}  // namespace velmir::host
