// The services as the filter reaches them: through the slots of the table.
#include "host/services/host_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "host/road/spawned_road.h"
#include "host_error_printing.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The table holds its services as plain function pointers of one type, so the caller must name the
// signature that belongs to the slot. The compiler cannot check that the two match: a wrong pair
// compiles and then calls the service with the wrong arguments.
template <typename function>
function slot(int number) {
  return reinterpret_cast<function>(host_services()[number]);
}

// A posted message with strings of its own, kept after the post.
struct kept_message {
  posted_message::kind type;
  std::string text, file;
  std::int64_t line, column;
};

// Each test gets a scratch folder of its own, in which "c" plays drive C:, while "captures" and
// "s" are handed to the roads that some tests build. A context is attached for the whole test, so
// the services fetched below act on it, and errors and posts can be read back from the context and
// from delivered.
class HostServices : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so dir already exists here although it is
  // declared further down.
  HostServices() {
    for (const std::string folder : {"c", "captures", "s"}) ::mkdir((dir / folder).c_str(), 0700);
    context.drive_c = drive_c();
    // The strings are copied into the kept message, so the tests can compare them after the
    // posting call has returned.
    context.deliver = [this](const posted_message& message) {
      delivered.push_back({message.type, std::string(message.text), std::string(message.file), message.line,
                           message.column});
    };
  }

  std::string drive_c() const { return dir / "c"; }

  scratch_dir dir;
  host_context context;
  // Must stay declared after context: members are destroyed in reverse order, so the scope ends
  // while the context it refers to still exists.
  host_context_scope attached{context};
  std::vector<kept_message> delivered;
  open_file_fn open_file = slot<open_file_fn>(VELMIR_SLOT_OPEN_FILE);
  read_file_fn read_file = slot<read_file_fn>(VELMIR_SLOT_READ_FILE);
  close_file_fn close_file = slot<close_file_fn>(VELMIR_SLOT_CLOSE_FILE);
  delete_file_fn delete_file = slot<delete_file_fn>(VELMIR_SLOT_DELETE_FILE);
  run_program_fn run_program = slot<run_program_fn>(VELMIR_SLOT_RUN_PROGRAM);
  alloc_block_fn alloc_block = slot<alloc_block_fn>(VELMIR_SLOT_ALLOC_BLOCK);
  lock_block_fn lock_block = slot<lock_block_fn>(VELMIR_SLOT_LOCK_BLOCK);
  unlock_block_fn unlock_block = slot<unlock_block_fn>(VELMIR_SLOT_UNLOCK_BLOCK);
  free_block_fn free_block = slot<free_block_fn>(VELMIR_SLOT_FREE_BLOCK);
  post_located_message_fn post_located_message =
      slot<post_located_message_fn>(VELMIR_SLOT_POST_LOCATED_MESSAGE);
  begin_output_fn begin_output = slot<begin_output_fn>(VELMIR_SLOT_BEGIN_OUTPUT);
  post_text_fn post_text = slot<post_text_fn>(VELMIR_SLOT_POST_TEXT);
};

TEST_F(HostServices, CaptureOnDriveCIsOpenedReadClosedAndDeleted) {
  write_file(drive_c() + "/$$pipe$$.qz$", "=a.c~1~2~x\r\n");
  const int16_t handle = open_file(VELMIR_CAPTURE_PATH, 2);
  ASSERT_EQ(handle, 0);
  char buffer[7000];
  // The line is 12 bytes long, "\r\n" included. The next read gives 0, which is how the end of the
  // file is told apart from the -1 of a failed read.
  EXPECT_EQ(read_file(handle, buffer, 7000), 12);
  EXPECT_EQ(read_file(handle, buffer, 7000), 0);
  EXPECT_EQ(close_file(handle), 1);
  EXPECT_EQ(delete_file(VELMIR_CAPTURE_PATH), 1);
  EXPECT_FALSE(std::filesystem::exists(drive_c() + "/$$pipe$$.qz$"));
  EXPECT_EQ(open_file(VELMIR_CAPTURE_PATH, 2), -1) << "gone";
  EXPECT_EQ(delete_file(VELMIR_CAPTURE_PATH), 0) << "gone";
  // A missing file is an ordinary answer to the filter, -1 from the open and 0 from the delete,
  // and puts nothing among the host's errors.
  EXPECT_EQ(context.errors, std::vector<host_error>{});
}

// A capture of the in-process road: read through its handle as a file is,
// still to its end when deleted while open, and gone from memory then.
TEST_F(HostServices, ACaptureInMemoryIsServedAsAFileAndDeletedFromMemory) {
  const std::string capture = drive_c() + "/$$pipe$$.qz$";
  // The capture is kept under the mapped path on the host, not under the name the filter uses, so
  // the open below has to map the drive C: path before it can find it.
  context.captures.place(capture, std::make_shared<const std::string>("=a.c~1~2~x\r\n"));
  const int16_t handle = open_file(VELMIR_CAPTURE_PATH, 2);
  ASSERT_EQ(handle, 0);
  // Handle 0 is still open, so this open gets the next number. Mode 1 opens the capture but allows
  // no reading.
  EXPECT_EQ(open_file(VELMIR_CAPTURE_PATH, 1), 1);
  char buffer[7000];
  EXPECT_EQ(read_file(1, buffer, 7000), -1) << "opened for writing only";
  EXPECT_EQ(close_file(1), 1);
  EXPECT_EQ(open_file(VELMIR_CAPTURE_PATH, 3), -1) << "no such mode";
  // Five of the 12 bytes are taken before the delete, so the 7 read after it show that the handle
  // keeps both the content and its position.
  EXPECT_EQ(read_file(handle, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "=a.c~");
  EXPECT_EQ(delete_file(VELMIR_CAPTURE_PATH), 1);
  EXPECT_EQ(read_file(handle, buffer, 7000), 7);
  EXPECT_EQ(std::string(buffer, 7), "1~2~x\r\n");
  EXPECT_EQ(read_file(handle, buffer, 7000), 0);
  EXPECT_EQ(close_file(handle), 1);
  // The delete took effect for lookups by path at once, although the open handle could still read.
  EXPECT_EQ(context.captures.find(capture), nullptr);
  EXPECT_EQ(open_file(VELMIR_CAPTURE_PATH, 2), -1) << "gone";
  EXPECT_EQ(delete_file(VELMIR_CAPTURE_PATH), 0) << "gone";
  EXPECT_EQ(test::entries_of(drive_c()), std::vector<std::string>()) << "nothing on disk";
  // The read on a handle for writing and the unknown mode failed by their results alone, with no
  // host error recorded.
  EXPECT_EQ(context.errors, std::vector<host_error>{});
}

TEST_F(HostServices, PathsOffDriveCAreRefusedAndTouchNothing) {
  // Lies beside the folder "c", just where "c:\..\outside" would lead if the ".." were followed.
  write_file(dir / "outside", "keep");
  write_file(drive_c() + "/inside", "keep");
  // Captures in memory are reached by drive C: paths alone.
  context.captures.place(dir / "outside", std::make_shared<const std::string>("kept"));
  // In turn: a climb out of the drive, another drive, a path with no drive or root, a root with no
  // drive, a climb hidden behind a folder, and a forward slash after the drive.
  const char* refused[] = {"c:\\..\\outside", "d:\\inside", "inside", "\\inside",
                           "c:\\x\\..\\..\\outside", "c:/inside"};
  for (const char* path : refused) {
    EXPECT_EQ(open_file(path, 0), -1) << path;
    EXPECT_EQ(delete_file(path), 0) << path;
  }
  EXPECT_EQ(open_file(nullptr, 0), -1);
  EXPECT_EQ(delete_file(nullptr), 0);
  EXPECT_EQ(test::read_file(dir / "outside"), "keep");
  // The entry was placed under the very path that "c:\..\outside" would resolve to, so a delete
  // that got through would have removed it.
  EXPECT_NE(context.captures.find(dir / "outside"), nullptr);
  EXPECT_EQ(test::read_file(drive_c() + "/inside"), "keep");
  // Each of the six paths fails once in open_file and once in delete_file, and the two null paths
  // add one error each: 2 * 6 + 2 = 14. The errors come in call order, so index 3 is the delete of
  // the second path.
  ASSERT_EQ(context.errors.size(), 2 * std::size(refused) + 2);
  EXPECT_EQ(context.errors[0].message(), "open_file: path \"c:\\..\\outside\" refused: it holds \"..\"");
  EXPECT_EQ(context.errors[3].message(), "delete_file: path \"d:\\inside\" refused: only drive C: is mapped");
}

TEST_F(HostServices, BadFileAndMemoryHandlesGiveErrorResults) {
  char buffer[16];
  EXPECT_EQ(read_file(0, buffer, 16), -1) << "nothing is open";
  EXPECT_EQ(read_file(-1, buffer, 16), -1);
  EXPECT_EQ(close_file(0), 0);
  EXPECT_EQ(close_file(-32768), 0);
  // Handle 0 means different things for the two kinds: the first file opened gets 0, so a failed
  // open is told by -1, while a block handle of 0 is the failure result of alloc_block.
  EXPECT_EQ(lock_block(0), nullptr);
  EXPECT_EQ(lock_block(1), nullptr) << "nothing is allocated";
  EXPECT_EQ(unlock_block(1), 0);
  EXPECT_EQ(free_block(0), 0);
  // A block of no bytes is not given out; the result is the same 0 as for a failure.
  EXPECT_EQ(alloc_block(2, 0), 0);

  const uint16_t handle = alloc_block(2, 8192);
  ASSERT_NE(handle, 0);
  ASSERT_NE(lock_block(handle), nullptr);
  EXPECT_EQ(unlock_block(handle), 1);
  EXPECT_EQ(free_block(handle), 1);
  // The handle is dead after the first free, so freeing it again fails and does not release
  // anything twice.
  EXPECT_EQ(free_block(handle), 0);
}

TEST_F(HostServices, PostsAreDeliveredAsTheyComeWithTheFileBeingChecked) {
  context.source = "src/a b.c";
  // The column stands before the line in this struct: 5 is the column and 12 the line, as the
  // checks below show.
  const located_message hit = {"Foo,Bar. Fix: Baz", "/private/s/0", 5, 12};
  begin_output();
  EXPECT_EQ(post_located_message(-1, &hit), 1);
  ASSERT_EQ(delivered.size(), 1u) << "delivered at the post";
  EXPECT_EQ(post_text("File not found!"), 1);

  ASSERT_EQ(delivered.size(), 2u);
  const kept_message& first = delivered[0];
  EXPECT_EQ(first.type, posted_message::kind::hit);
  EXPECT_EQ(first.text, "Foo,Bar. Fix: Baz");
  EXPECT_EQ(first.file, "src/a b.c") << "the file as given, not the scanner's alias";
  EXPECT_EQ(first.line, 12);
  EXPECT_EQ(first.column, 5);
  EXPECT_EQ(delivered[1].type, posted_message::kind::text);
  EXPECT_EQ(delivered[1].text, "File not found!");
  // A plain text carries no file of its own, so the name comes from context.source here too.
  EXPECT_EQ(delivered[1].file, "src/a b.c");
}

// The filter posts 16-bit numbers; the host pairs each located message
// with the report line of the capture it served and shows the true ones.
TEST_F(HostServices, LinesAndColumnsBeyondSixteenBitsComeFromTheServedCapture) {
  const std::vector<std::string> sources = {"a.c"};
  spawned_road road(FAKE_SCANNER, "rules.ini", sources, dir / "captures", dir / "s", 1);
  context.road = &road;
  const filter_request request = make_request(context, 0);
  ASSERT_EQ(run_program(request.run_param1, request.run_param2, VELMIR_CAPTURE_PATH), 0);
  // Replaces what the fake scanner wrote, so that the capture served next holds numbers too large
  // for 16 bits.
  write_file(drive_c() + "/$$pipe$$.qz$", "=a.c~65537~32768~R,T\r\n=a.c~70000~3~R,T\r\n");
  const int16_t handle = open_file(VELMIR_CAPTURE_PATH, 2);
  char buffer[7000];
  // The report lines become known to the host as they are read through the handle, so the capture
  // is read to its end before the posts.
  ASSERT_GT(read_file(handle, buffer, 7000), 0);
  EXPECT_EQ(read_file(handle, buffer, 7000), 0);
  const located_message wrapped = {"R,T", "a.c", -32768, 1};
  const located_message other = {"R,T", "a.c", 3, 9};  // does not agree with 70000
  EXPECT_EQ(post_located_message(-1, &wrapped), 1);
  EXPECT_EQ(post_located_message(-1, &other), 1);
  EXPECT_EQ(close_file(handle), 1);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].line, 65537);
  EXPECT_EQ(delivered[0].column, 32768);
  EXPECT_EQ(delivered[1].line, 9) << "numbers that do not agree stay as posted";
  EXPECT_EQ(delivered[1].column, 3);
}

// Built without the fixture, whose own context would stay attached for the whole test and hide a
// scope that failed to detach.
TEST(HostContextScope, AThrowOutOfARunLeavesNoContextAttached) {
  const auto post_text = reinterpret_cast<post_text_fn>(host_services()[VELMIR_SLOT_POST_TEXT]);
  EXPECT_THROW(
      {
        host_context context;
        context.deliver = [](const posted_message&) {};
        const host_context_scope attached(context);
        ASSERT_EQ(post_text("during the run"), 1);
        throw std::bad_alloc();
      },
      std::bad_alloc);
  // Unwinding destroys the scope before the context. With nothing attached the post has to fail by
  // its result, since the context it used before no longer exists.
  EXPECT_EQ(post_text("after the run"), 0) << "the services reached a dead context";
}

// A null message, a null text and a null file are each refused before delivery, and each refused
// post records one error.
TEST_F(HostServices, PostsWithoutTheirStringsAreHostErrors) {
  const located_message no_text = {nullptr, "a.c", 1, 1};
  const located_message no_file = {"t", nullptr, 1, 1};
  EXPECT_EQ(post_located_message(-1, nullptr), 0);
  EXPECT_EQ(post_located_message(-1, &no_text), 0);
  EXPECT_EQ(post_located_message(-1, &no_file), 0);
  EXPECT_EQ(post_text(nullptr), 0);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(context.errors.size(), 4u);
}

TEST_F(HostServices, EverySlotTheFilterNeverCallsIsATrap) {
  // The same twelve slots that the fixture fetches. A service added to the table has to be added
  // here as well, or the loop below calls it without its arguments.
  const std::set<int> served = {VELMIR_SLOT_OPEN_FILE,   VELMIR_SLOT_READ_FILE,    VELMIR_SLOT_CLOSE_FILE,
                                VELMIR_SLOT_DELETE_FILE, VELMIR_SLOT_RUN_PROGRAM,  VELMIR_SLOT_ALLOC_BLOCK,
                                VELMIR_SLOT_LOCK_BLOCK,  VELMIR_SLOT_UNLOCK_BLOCK, VELMIR_SLOT_FREE_BLOCK,
                                VELMIR_SLOT_POST_LOCATED_MESSAGE, VELMIR_SLOT_BEGIN_OUTPUT,
                                VELMIR_SLOT_POST_TEXT};
  std::vector<std::string> expected;
  for (int number = 0; number < VELMIR_SERVICE_SLOTS; ++number) {
    if (served.count(number) != 0) continue;
    // A trap takes no arguments and returns after recording its error, so one pass can go through
    // them all and compare the messages in slot order.
    host_services()[number]();
    expected.push_back("unexpected call of host service " + std::to_string(number));
  }
  EXPECT_EQ(messages_of(context.errors), expected);
}

TEST_F(HostServices, RunProgramRefusesRunValuesItDidNotGive) {
  const std::vector<std::string> sources = {"a.c"};
  spawned_road road(FAKE_SCANNER, "rules.ini", sources, dir / "captures", dir / "s", 1);
  context.road = &road;
  const filter_request request = make_request(context, 0);
  // A valid address, but not the one the request carries: the value itself is compared, not merely
  // tested for null.
  int other_pipeline = 0;
  EXPECT_EQ(run_program(request.run_param1, &other_pipeline, VELMIR_CAPTURE_PATH), -1);
  EXPECT_EQ(run_program(reinterpret_cast<void*>(1), request.run_param2, VELMIR_CAPTURE_PATH), -1);
  EXPECT_EQ(run_program(request.run_param1, request.run_param2, "d:\\capture"), -1);
  EXPECT_EQ(context.errors.size(), 3u);
  // The refusals come before any output, so drive C: is still empty.
  EXPECT_TRUE(test::entries_of(drive_c()).empty());
}

TEST_F(HostServices, RunProgramPutsTheScannersOutputAtTheOutputPath) {
  const std::vector<std::string> sources = {"a b.c"};
  spawned_road road(FAKE_SCANNER, "rules ~1.ini", sources, dir / "captures", dir / "s", 1);
  context.road = &road;
  context.source = sources[0];
  const filter_request request = make_request(context, 0);
  EXPECT_EQ(request.services, host_services().data());
  EXPECT_EQ(run_program(request.run_param1, request.run_param2, VELMIR_CAPTURE_PATH), 0);
  // The fake scanner's line names both the source and the rules file, which shows that names with
  // blanks, and with the "~" that separates the fields, arrive unbroken.
  EXPECT_EQ(test::read_file(drive_c() + "/$$pipe$$.qz$"), "=a b.c~1~1~rules ~1.ini\r\n");
  // The road's own folder for captures is left empty once the output is at the path the filter
  // asked for.
  EXPECT_TRUE(test::entries_of(dir / "captures").empty());
  EXPECT_TRUE(context.errors.empty());
  EXPECT_FALSE(context.stop);
}

TEST_F(HostServices, RunProgramOfAScannerThatCannotStartStopsTheHost) {
  const std::vector<std::string> sources = {"a.c"};
  spawned_road road(dir / "no-scanner", "rules.ini", sources, dir / "captures", dir / "s", 1);
  context.road = &road;
  context.source = "a.c";
  const filter_request request = make_request(context, 0);
  // The filter only learns of a negative result; the reason goes to context.errors, and
  // context.stop tells the host not to go on.
  EXPECT_LT(run_program(request.run_param1, request.run_param2, VELMIR_CAPTURE_PATH), 0);
  ASSERT_EQ(context.errors.size(), 1u);
  const std::string& message = context.errors[0].message();
  // Finding the text at position 0 makes this a test of the beginning only. What follows the
  // scanner's path is left open.
  EXPECT_EQ(message.rfind("cannot start the scanner " + (dir / "no-scanner"), 0), 0u) << message;
  EXPECT_TRUE(context.stop);
}

}  // namespace
}  // namespace velmir::test
