// One message that the filter posted, as the host hands it to the printer
// the moment it arrives; its strings are valid only during that call.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmir::host {

struct posted_message {
  enum class kind { hit, text };
  kind type;
  std::string_view text;
  std::string_view file;  // the file being checked, as given or found by the walk
  std::int64_t line = 0;  // hits only
  std::int64_t column = 0;
};

}  // namespace velmir::host
