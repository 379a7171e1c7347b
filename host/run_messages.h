// What the filter posted during one RUN, kept in the order of posting.
#pragma once

#include <string>
#include <vector>

namespace velmir::host {

struct posted_message {
  enum class kind { hit, text };
  kind type;
  std::string text;
  std::string file;  // hits: the file the filter named; texts: empty
  int line = 0;
  int column = 0;
};

struct run_messages {
  std::string source;  // the file this RUN checked, as the scanner was given it
  std::vector<posted_message> messages;

  bool has(posted_message::kind type) const {
    for (const posted_message& message : messages)
      if (message.type == type) return true;
    return false;
  }
};

}  // namespace velmir::host
