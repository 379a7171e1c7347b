// Text bound for a terminal. A file name or a rule's text may hold bytes
// that a terminal takes as commands (set its title, clear the screen), so
// what the host shows on one has its control bytes spelt out; what goes to
// a pipe or a file, such as the gnu lines an editor reads, stays byte for
// byte.
#pragma once

#include <string>
#include <string_view>

namespace velmir::host {

// Each byte below 32 but the tab and the line end, byte 127 and each C1 control in UTF-8
// (U+0080 to U+009F) as \xHH; a backslash as \\ so that the form reads back.
std::string escaped_for_terminal(std::string_view text);

// The text as it goes to a stream: escaped when the stream is a terminal.
inline std::string shown(std::string_view text, bool on_terminal) {
  return on_terminal ? escaped_for_terminal(text) : std::string(text);
}

}  // namespace velmir::host
