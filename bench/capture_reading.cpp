// The filter's reading and posting of a capture: block-wise against the
// byte-wise reading and posting it replaced, on the lines a run over a
// tree writes, on overlong ones, and on overlong lines that end in CR alone.
// Side by side, alternating:
//   capture_reading --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "capture_reader.h"
#include "filter/bytewise_filter.h"
#include "message_posting.h"

namespace {

using velmir::filter::capture_reader;

constexpr std::size_t read_buffer_size = 8192;

// The host's side: the capture from memory, posts only counted.
struct served_capture {
  std::string bytes;
  std::size_t offset = 0;
  std::size_t posts = 0;
};
served_capture* serving = nullptr;

int16_t VELMIR_CALL read_capture(int16_t, void* buffer, int16_t count) {
  const std::size_t placed = std::min(serving->bytes.size() - serving->offset, static_cast<std::size_t>(count));
  std::memcpy(buffer, serving->bytes.data() + serving->offset, placed);
  serving->offset += placed;
  return static_cast<int16_t>(placed);
}

int16_t VELMIR_CALL post_located_message(int16_t, const located_message*) { return ++serving->posts, 1; }
int16_t VELMIR_CALL post_text(const char*) { return ++serving->posts, 1; }

struct service_table {
  host_service slots[VELMIR_SERVICE_SLOTS] = {};
  service_table() {
    slots[VELMIR_SLOT_READ_FILE] = reinterpret_cast<host_service>(&read_capture);
    slots[VELMIR_SLOT_POST_LOCATED_MESSAGE] = reinterpret_cast<host_service>(&post_located_message);
    slots[VELMIR_SLOT_POST_TEXT] = reinterpret_cast<host_service>(&post_text);
  }
};

// About 1 MB of lines of one kind.
std::string capture_of(int kind) {
  std::string capture;
  for (int i = 0; capture.size() < (1 << 20); ++i) {
    if (kind == 0)
      capture += "=src/include/linux/file" + std::to_string(i % 700) + ".h~" + std::to_string(i % 3000) + "~" +
                 std::to_string(i % 80) + "~strcpy(,copies without a bound. Fix: use snprintf\r\n";
    else
      capture += std::string(300, 'x') + (kind == 1 ? "\r\n" : "\r");
  }
  return capture;
}

using capture_poster = void (*)(capture_reader&);

void read_and_post(benchmark::State& state, capture_poster post_captured_lines) {
  static const service_table services;
  served_capture served{capture_of(static_cast<int>(state.range(0)))};
  serving = &served;
  static uint8_t read_buffer[read_buffer_size];
  for (auto _ : state) {
    served.offset = 0;
    capture_reader reader{};
    velmir::filter::start_capture(reader, services.slots, 0, read_buffer);
    post_captured_lines(reader);
  }
  benchmark::DoNotOptimize(served.posts);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(served.bytes.size()));
  serving = nullptr;
}

// Arguments: 0 report lines, 1 overlong lines, 2 overlong lines ended by CR.
BENCHMARK_CAPTURE(read_and_post, blockwise, &velmir::filter::post_captured_lines)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(read_and_post, bytewise, &velmir::test::bytewise::post_captured_lines)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
