// Text for an XML 1.0 document from raw bytes: what is not UTF-8 becomes
// U+FFFD, the characters XML 1.0 forbids (most control characters, U+FFFE,
// U+FFFF) are dropped, and & < > " ' are written as references, so that a
// path or rule text can never break the document or be read back changed.
#pragma once

#include <string>
#include <string_view>

namespace velmir::host {

// For an attribute value in double quotes or for element content; tab,
// line feed and carriage return are written as references, which a reader
// keeps rather than turning them into blanks.
std::string xml_escaped(std::string_view bytes);

}  // namespace velmir::host
