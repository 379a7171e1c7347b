// The block-wise capture reading and posting against the byte-wise ones
// they replaced: on the same capture, served in the same pieces, both make
// the same reads, give the same lines and post the same messages, in the
// same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bytewise_filter.h"
#include "capture_reader.h"
#include "fake_host.h"

namespace velmir::test {
namespace {

using velmir::filter::capture_read_size;
using velmir::filter::capture_reader;
using velmir::filter::read_buffer_size;

struct agreement_case {
  const char* name;
  std::string capture;
  std::vector<std::size_t> chunk_sizes = {};
  std::optional<int> failing_read = {};
  int16_t failing_read_result = -1;
};
void PrintTo(const agreement_case& test, std::ostream* out) { *out << test.name; }

std::string chars(std::size_t count, char c = 'a') { return std::string(count, c); }

// A report line of exactly `length` characters.
std::string report(std::size_t length) {
  const std::string fields = "=src/a.c~12~5~";
  return fields + chars(length - fields.size(), 't');
}

// Short lines that fill exactly `length` bytes, so that what follows them
// starts there.
std::string filler(std::size_t length) {
  std::string lines;
  while (lines.size() + 100 <= length) lines += chars(99, 'f') + "\n";
  if (lines.size() < length) lines += chars(length - lines.size() - 1, 'f') + "\n";
  return lines;
}

std::string many_reports(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += "=src/file" + std::to_string(i) + ".c~" + std::to_string(i) + "~" + std::to_string(i % 80) +
             "~strcpy(,copies without a bound. Fix: use snprintf\r\n";
  return lines;
}

// Bytes that make every kind of line: report lines and others, overlong
// ones, runs of "~", all three line ends and 0 bytes (rarely, since one at
// a line's start ends the reading), in refills of any size. An empty refill
// would most likely end the reading early: see EmptyRefillInsideALine.
agreement_case mixed(const char* name, unsigned seed) {
  std::mt19937 random(seed);
  const auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  agreement_case mixed{name, {}};
  const char letters[] = "=~~1234567890abc ";
  while (mixed.capture.size() < 60000) {
    const unsigned length = below(4) == 0 ? 120 + below(30) : below(300);
    for (unsigned i = 0; i < length; ++i) mixed.capture += letters[below(sizeof letters - 1)];
    const unsigned end = below(1000);
    mixed.capture += end < 2 ? std::string(1, '\0') : end < 400 ? "\r\n" : end < 700 ? "\n" : "\r";
  }
  for (int i = 0; i < 40; ++i) mixed.chunk_sizes.push_back(1 + below(capture_read_size));
  return mixed;
}

// The host serving the case's capture, and a reader started on it.
struct reading {
  explicit reading(const agreement_case& test) {
    host.capture = test.capture;
    host.chunk_sizes = test.chunk_sizes;
    host.failing_read = test.failing_read;
    host.failing_read_result = test.failing_read_result;
    velmir::filter::start_capture(reader, host.services(), host.capture_handle, buffer.data());
  }
  fake_host host;
  capture_reader reader{};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(read_buffer_size, 'B');
};

// The reads, with each line that the reader gives written in between.
using line_reader = char* (*)(capture_reader&);
std::vector<std::string> lines_and_reads(const agreement_case& test, line_reader next_line) {
  reading run(test);
  // A bound on the lines keeps a reader that never ends from hanging the test.
  for (int i = 0; i < 100000; ++i) {
    const char* line = next_line(run.reader);
    run.host.calls.push_back(line == nullptr ? "end" : "line \"" + std::string(line) + "\"");
    if (line == nullptr) break;
  }
  // After the end, each further call reads again and finds nothing.
  run.host.calls.push_back(next_line(run.reader) == nullptr ? "end" : "a line after the end");
  run.host.calls.push_back(run.reader.read_failed ? "read failed" : "no read failed");
  return run.host.calls;
}

// The reads and posts of the whole filter pass over the capture.
using capture_poster = void (*)(capture_reader&);
std::vector<std::string> reads_and_posts(const agreement_case& test, capture_poster post_captured_lines) {
  reading run(test);
  post_captured_lines(run.reader);
  return run.host.calls;
}

void expect_same(const std::vector<std::string>& blockwise, const std::vector<std::string>& bytewise) {
  const auto [ours, theirs] = std::mismatch(blockwise.begin(), blockwise.end(), bytewise.begin(), bytewise.end());
  EXPECT_TRUE(ours == blockwise.end() && theirs == bytewise.end())
      << "first difference at entry " << (ours - blockwise.begin()) << " of " << bytewise.size() << ": "
      << (ours == blockwise.end() ? "(nothing)" : *ours) << " instead of "
      << (theirs == bytewise.end() ? "(nothing)" : *theirs);
}

class AgreementTest : public ::testing::TestWithParam<agreement_case> {};

TEST_P(AgreementTest, TheReaderGivesTheLinesOfTheBytewiseOne) {
  expect_same(lines_and_reads(GetParam(), velmir::filter::next_line),
              lines_and_reads(GetParam(), velmir::test::bytewise::next_line));
}

TEST_P(AgreementTest, TheFilterPostsWhatTheBytewiseOnePosted) {
  expect_same(reads_and_posts(GetParam(), velmir::filter::post_captured_lines),
              reads_and_posts(GetParam(), velmir::test::bytewise::post_captured_lines));
}

const agreement_case agreement_cases[] = {
    {"EmptyCapture", ""},
    {"Chars132", chars(132) + "\r\n" + chars(132) + "\n" + chars(132)},
    {"Chars133", chars(133) + "\r\nnext\r\n" + chars(133) + "\nnext\n" + chars(133) + "\rnext\r" + chars(133)},
    {"Chars134", chars(134) + "\r\nnext\r\n" + chars(134) + "\nnext\n" + chars(134) + "\rnext\r" + chars(134)},
    {"ReportLines132To134", report(132) + "\r\n" + report(133) + "\r\n" + report(134) + "\r\n" + report(400) + "\r\n"},
    {"OverlongLineEndedByZero", chars(300) + std::string(1, '\0') + "next\n"},
    {"RunsOfTildes", "=a.c~~~12~~5~~~text~~more\r\n=~~~~\r\n~~~\r\n=a.c~12~5~~~\r\n"},
    {"MissingFields", "=\r\n=a.c\r\n=a.c~12\r\n=a.c~12~5\r\n=a.c~12~5~\r\n=~12~5~text\r\n"},
    {"NumbersAbove32767", "=a.c~32768~40000~text\r\n=a.c~65536~99999~text\r\n=a.c~-70000~4294967297~x\r\n"},
    {"LineEnds", "a\rb\nc\r\n\r\r\n\n\n\rd"},
    {"ZeroByteInsideALine", std::string("ab\0cd\n", 6)},
    {"ZeroByteAtALineStart", std::string("ab\n\0cd\n", 7)},
    {"ZeroByteAfterTheLimit", chars(133) + std::string("\0next\n", 6)},
    {"LastLineWithoutAnEnd", "one\r\n=a.c~1~2~the last"},
    {"LineAcrossTheRefillAt7000", filler(6990) + report(60) + "\r\nafter\r\n"},
    {"LineEndAcrossTheRefillAt7000", filler(6995) + "abcd\r\nafter\r\n"},
    {"LimitReachedAtTheRefill", filler(6900) + chars(100) + chars(33, 'b') + "\r\nafter\r\n"},
    {"OverlongLineAcrossTheRefill", filler(6950) + chars(7100) + "\r\nafter\r\n"},
    {"ManyLines", many_reports(5000)},
    {"SmallRefills", chars(140) + "\nnext\r\n" + report(90) + "\r\n", std::vector<std::size_t>(80, 7)},
    {"OneByteRefills", "ab\r\ncd\n" + chars(134) + "\ne", std::vector<std::size_t>(200, 1)},
    {"EmptyRefillInsideALine", "abc\ndef\n", {5, 0}},
    {"FailingReadInsideALine", filler(7000) + "abc\ndef\n", {}, 1},
    {"FailingReadInsideAnOverlongLine", chars(7200) + "\nafter\n", {}, 1},
    {"ReadThatPlacesTooMuch", filler(7000) + "abc\n", {}, 1, capture_read_size + 1},
    mixed("Mixed1", 1),
    mixed("Mixed2", 2),
    mixed("Mixed3", 3),
};

INSTANTIATE_TEST_SUITE_P(Captures, AgreementTest, ::testing::ValuesIn(agreement_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmir::test
