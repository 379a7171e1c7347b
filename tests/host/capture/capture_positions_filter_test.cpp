// The host's reading of the capture checked against the filter's own: the
// filter's code reads random captures through the host's services, and
// every hit it posts must come out with the true numbers of its line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>

#include "filter/capture_reader.h"
#include "filter/message_posting.h"
#include "host/services/host_services.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

struct true_place {
  std::int64_t line, column;
};

// The bytes to be read, together with the numbers every hit in them was made from.
struct random_capture {
  std::string bytes;
  std::map<std::string, true_place> places;  // by the text that begins the hit
};

// About half the lines are hits of the form =FILE~LINE~COLUMN~ID,TEXT, with one or two tildes
// after the file and at times a blank before the line number. The rest are noise: plain text,
// empty lines, long runs and zero bytes, under mixed line ends.
random_capture make_capture(std::mt19937& random) {
  // Gives 0 to below - 1, so below must be above zero.
  const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  const char* const line_ends[] = {"\r\n", "\n", "\r"};
  random_capture capture;
  for (int count = pick(60); count > 0; --count) {
    switch (pick(8)) {
      case 0: capture.bytes += "File not found!"; break;
      case 1: break;  // an empty line
      case 2: capture.bytes += std::string(pick(300), 'x'); break;
      case 3: capture.bytes += '\0'; break;
      default: {
        // The size of places grows with each hit, which keeps ids unique within a capture. The
        // comma closes the id: an "id12," cut short can't pass for "id1,".
        const std::string id = "id" + std::to_string(capture.places.size()) + ",";
        const true_place place = {pick(200000), pick(100000)};
        capture.places[id] = place;
        capture.bytes += "=" + std::string(1 + pick(140), 'f') + std::string(1 + pick(2), '~') +
                         std::string(pick(2), ' ') + std::to_string(place.line) + "~" +
                         std::to_string(place.column) + "~" + id + std::string(pick(200), 't');
      }
    }
    capture.bytes += line_ends[pick(3)];
  }
  return capture;
}

TEST(CapturePositionsAgainstTheFilter, EveryHitTheFilterPostsGetsTheNumbersOfItsLine) {
  test::scratch_dir dir;
  ::mkdir((dir / "c").c_str(), 0700);
  host_context context;
  context.drive_c = dir / "c";
  std::vector<std::pair<std::string, true_place>> shown;
  context.deliver = [&](const posted_message& message) {
    // Without a comma, find gives npos, and npos + 1 wraps to 0: the id is then empty and matches
    // no place.
    if (message.type == posted_message::kind::hit)
      shown.push_back({std::string(message.text.substr(0, message.text.find(',') + 1)),
                       {message.line, message.column}});
  };
  const host_context_scope attached(context);
  const host_service* services = host_services().data();
  const auto open_file = reinterpret_cast<open_file_fn>(services[VELMIR_SLOT_OPEN_FILE]);
  const auto close_file = reinterpret_cast<close_file_fn>(services[VELMIR_SLOT_CLOSE_FILE]);

  // The fixed seed brings the same rounds back on the next run, so a round number in a failure can
  // be followed up.
  std::mt19937 random(20261222);
  std::size_t checked = 0;
  for (int round = 0; round < 1000; ++round) {
    const random_capture capture = make_capture(random);
    context.capture_path = dir / "c/$$pipe$$.qz$";
    test::write_file(context.capture_path, capture.bytes);
    const int16_t handle = open_file(VELMIR_CAPTURE_PATH, 2);
    ASSERT_GE(handle, 0);
    static uint8_t buffer[8192];
    filter::capture_reader reader;
    filter::start_capture(reader, services, handle, buffer);
    // Ids start again at id0 in every round, so hits left from the last one would be compared with
    // the wrong places.
    shown.clear();
    filter::post_captured_lines(reader);
    ASSERT_EQ(close_file(handle), 1);
    for (const auto& [id, place] : shown) {
      const auto expected = capture.places.find(id);
      if (expected == capture.places.end()) continue;  // the cut took the text
      EXPECT_EQ(place.line, expected->second.line) << id << " in round " << round;
      EXPECT_EQ(place.column, expected->second.column) << id << " in round " << round;
      ++checked;
    }
  }
  // Hits with a cut id are skipped above, so the test could pass without comparing anything. A
  // round makes some 15 hits on average, about 15000 in all, which leaves ample room above this
  // bound.
  EXPECT_GT(checked, 1000u) << "too few hits kept their text to check anything";
}

}  // namespace
}  // namespace velmir::test
