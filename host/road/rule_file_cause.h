// Why a rule file did not load, in the host's words, for the line after
// the scanner's own "Error Loading VELMIR.INI": the scanner says only
// that it failed, whatever the cause.
#pragma once

#include <optional>
#include <string>

namespace velmir::host {

// The cause: the file cannot be opened or read (no such file, a folder,
// no permission), or the first section it lacks, told apart from a header
// line with blanks behind it and from a header behind a byte 26, which
// ends the text. Nothing when no cause is found (the table was full, or
// the file has changed since).
std::optional<std::string> rule_file_cause(const std::string& path);

}  // namespace velmir::host
