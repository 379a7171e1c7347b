// Whether a file's bytes may hold a suppression marker: most files with hits
// hold none, and one pass over the bytes, with no line cut out, tells so.
#pragma once

#include <string>
#include <string_view>

#include "host/error/host_error.h"

namespace velmir::host {

// Whether the bytes of the open file fd, from its start, hold needle or a
// byte 13 (which the scanner drops, so that one may split a needle). Reads
// with pread, so the file's offset stays where it was; path names the file
// in an error.
result<bool> file_may_hold(int fd, std::string_view needle, const std::string& path);

}  // namespace velmir::host
