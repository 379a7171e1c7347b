// The base layer's reader over scripted reads: each case gives the chunks
// that successive reads return and the frames that must come out of them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lsp/frame_reader.h"

namespace velmir::test {
namespace {

using namespace velmir::lsp;

using kind = frame::kind;

// The length counts the bytes of the body alone, so message("{}") is "Content-Length: 2", an empty
// line and the two bytes.
std::string message(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct expected_frame {
  kind type;
  std::string body;
};

struct framing_case {
  const char* name;
  std::vector<std::string> reads;  // then the end of the input
  // Only the frames listed are asked for, so a case that stops at bad_header says nothing about
  // what the reader gives next.
  std::vector<expected_frame> frames;
  // Cases that set 8 make the 11 bytes of "[1,2,3,4,5]" too large while "{}" still fits. When the
  // input ends inside a body being skipped, the frame is truncated and not too_large.
  std::size_t body_limit = max_message_bytes;
};

// Every chunk, byte by byte when asked.
std::vector<std::string> bytewise(const std::string& all) {
  std::vector<std::string> reads;
  for (char c : all) reads.emplace_back(1, c);
  return reads;
}

const framing_case framing_cases[] = {
    {"one message", {message("{}")}, {{kind::message, "{}"}, {kind::end, ""}}},
    {"two messages in one read",
     {message("{\"a\":1}") + message("[]")},
     {{kind::message, "{\"a\":1}"}, {kind::message, "[]"}, {kind::end, ""}}},
    {"split across reads", bytewise(message("{\"b\":2}")), {{kind::message, "{\"b\":2}"}, {kind::end, ""}}},
    {"header names in any case, Content-Type ignored",
     {"content-type: application/vscode-jsonrpc; charset=utf-8\r\nCONTENT-LENGTH:  2 \r\n\r\n{}"},
     {{kind::message, "{}"}, {kind::end, ""}}},
    {"an empty body", {message("")}, {{kind::message, ""}, {kind::end, ""}}},
    {"missing Content-Length", {"Content-Type: x\r\n\r\n{}"}, {{kind::bad_header, ""}, {kind::end, ""}}},
    {"non-numeric Content-Length", {"Content-Length: 1x\r\n\r\n{}"}, {{kind::bad_header, ""}, {kind::end, ""}}},
    {"negative Content-Length", {"Content-Length: -2\r\n\r\n{}"}, {{kind::bad_header, ""}}},
    {"a header line without a colon", {"Content-Length 2\r\n\r\n{}"}, {{kind::bad_header, ""}}},
    {"lines ended by LF alone", {"Content-Length: 2\n\n{}"}, {{kind::bad_header, ""}}},
    {"a header that never ends", {std::string(max_header_bytes + 10, 'x')}, {{kind::bad_header, ""}}},
    {"too large: skipped, and the next message read",
     {message("[1,2,3,4,5]"), message("{}")},
     {{kind::too_large, ""}, {kind::message, "{}"}, {kind::end, ""}},
     8},
    {"the end inside the body", {"Content-Length: 10\r\n\r\n{\"a\""}, {{kind::truncated, ""}, {kind::end, ""}}},
    {"the end inside the header", {"Content-Length: 10\r\n"}, {{kind::truncated, ""}}},
    {"the end inside a skipped body", {"Content-Length: 100\r\n\r\n{}"}, {{kind::truncated, ""}}, 8},
    {"not valid JSON is still a message", {message("{oops")}, {{kind::message, "{oops"}, {kind::end, ""}}},
};

class FrameReader : public testing::TestWithParam<framing_case> {};

TEST_P(FrameReader, GivesTheFramesOfTheReads) {
  const framing_case& scripted = GetParam();
  std::size_t next_read = 0;
  frame_reader reader(
      [&](char* buffer, std::size_t size) -> long {
        // Once the script is used up, each further read gives 0 again, so a reader that asks after
        // the end still sees the end.
        if (next_read == scripted.reads.size()) return 0;
        const std::string& chunk = scripted.reads[next_read++];
        // A chunk is handed over whole, never in parts, so each string of a script must fit in the
        // buffer that the reader offers.
        EXPECT_LE(chunk.size(), size);
        std::memcpy(buffer, chunk.data(), chunk.size());
        return static_cast<long>(chunk.size());
      },
      scripted.body_limit);
  for (const expected_frame& expected : scripted.frames) {
    const frame got = reader.next();
    // Stops at the first wrong kind, because the frames after it would be compared out of step.
    ASSERT_EQ(got.type, expected.type) << got.error;
    EXPECT_EQ(got.body, expected.body);
    // Frames that report a problem must also say what it was; a message or a plain end need not.
    if (expected.type != kind::message && expected.type != kind::end) {
      EXPECT_FALSE(got.error.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameReader, testing::ValuesIn(framing_cases),
                         [](const testing::TestParamInfo<framing_case>& info) {
                           // GoogleTest takes only letters, digits and underscores here, so "one
                           // message" becomes "one_message". Names must stay unique after this, so
                           // two cases must not differ in punctuation alone.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(FrameReaderErrors, AFailedReadEndsTheStream) {
  // The callback would fail again if asked, yet the second frame must be the end: a failure is
  // reported once, and a loop that reads until the end stops.
  frame_reader reader([](char*, std::size_t) -> long {
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(reader.next().type, kind::read_error);
  EXPECT_EQ(reader.next().type, kind::end);
}

}  // namespace
}  // namespace velmir::test
