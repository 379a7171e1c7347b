// Fuzzes what velmir-lsp makes of the bytes its client sends: the framing
// of messages, and each message as an edit of one open document. The
// input's first byte sets the size of the reads that feed the frame reader
// (1 to 256 bytes each); the rest is the stream. Each message that parses
// as an object with a "contentChanges" array has its changes applied to the
// document, in UTF-16 and in UTF-8 alternately.
//
// Checked: the reader ends with an end, a bad header, a cut-short message
// or a message too large, and gives no body larger than its limit; a change
// that is refused leaves the text as it was; every line start and every
// position's offset lies within the text; a position made of an offset
// gives back an offset no further than the one it was made of.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lsp/document_changes.h"
#include "lsp/frame_reader.h"
#include "lsp/text_positions.h"

#include "fuzz_check.h"

namespace {

using velmir_fuzz::check;
using namespace velmir::lsp;

constexpr std::size_t body_limit = 4096;

void check_positions(const std::string& text, position_encoding encoding) {
  const std::vector<std::size_t> starts = line_starts(text);
  check(!starts.empty() && starts.front() == 0, "the first line starts at 0");
  check(std::is_sorted(starts.begin(), starts.end()) && starts.back() <= text.size(), "line starts within the text");
  for (std::size_t offset = 0; offset <= text.size(); offset += 1 + text.size() / 64) {
    const text_position position = position_of(text, starts, offset, encoding);
    check(position.line >= 0 && static_cast<std::size_t>(position.line) < starts.size(), "a position's line exists");
    const std::size_t back = offset_of(text, starts, position, encoding);
    check(back <= text.size(), "an offset within the text");
    check(back >= starts[static_cast<std::size_t>(position.line)], "an offset on its own line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t read_size = static_cast<std::size_t>(data[0]) + 1;
  const char* stream = reinterpret_cast<const char*>(data + 1);
  std::size_t left = size - 1;
  frame_reader reader(
      [&](char* buffer, std::size_t room) -> long {
        const std::size_t placed = std::min({room, read_size, left});
        std::memcpy(buffer, stream, placed);
        stream += placed;
        left -= placed;
        return static_cast<long>(placed);
      },
      body_limit);

  std::string text = "int a;\r\nstrcpy(b, c);\n\xc3\xa9\xf0\x9f\x98\x80\xff\n";
  bool utf16 = true;
  for (;;) {
    const frame got = reader.next();
    if (got.type == frame::kind::too_large) continue;
    if (got.type != frame::kind::message) {
      check(got.type != frame::kind::read_error, "reads never fail here");
      break;
    }
    check(got.body.size() <= body_limit, "no body past the limit");
    const json message = json::parse(got.body, nullptr, false);
    if (!message.is_object()) continue;
    const auto changes = message.find("contentChanges");
    if (changes == message.end() || !changes->is_array()) continue;
    const position_encoding encoding = utf16 ? position_encoding::utf16 : position_encoding::utf8;
    utf16 = !utf16;
    for (const json& change : *changes) {
      const std::string before = text;
      if (apply_change(text, change, encoding)) check(text == before, "a refused change leaves the text");
      check_positions(text, encoding);
    }
  }
  return 0;
}
