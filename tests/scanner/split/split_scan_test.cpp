// The scan of a source cut into pieces for several threads against the scan
// by one thread, byte for byte and status for status: on sources made to
// put every kind of line and byte at the seams between pieces, in pieces
// small enough to put seams everywhere, by each engine, from a file and
// from memory; and when the report cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scanner/report/output_sink.h"
#include "scanner/report/output_stream.h"
#include "scanner/rule_run.h"
#include "scanner/split/split_scan.h"
#include "support/engine_table.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace std::string_literals;
using velmir::matcher;
using velmir::rule_table;
using velmir::scan_options;
using velmir::scan_status;

const std::vector<std::string> names = {"foo", "oo", "bar", "aa", "x "};

rule_table table_of(const std::vector<std::string>& names) {
  rule_table table;
  for (std::size_t i = 0; i < names.size(); ++i) table.push_back({"[APIS]", names[i], "text " + std::to_string(i), "fix"});
  return table;
}

// Accepts `room` bytes, then fails as a full disk does.
class sink_with_room final : public velmir::output_sink {
 public:
  sink_with_room(std::string& bytes, std::size_t room) : bytes_(bytes), room_(room) {}
  int write(std::string_view bytes) override {
    const std::size_t taken = std::min(bytes.size(), room_ - bytes_.size());
    bytes_.append(bytes.substr(0, taken));
    return taken < bytes.size() ? ENOSPC : 0;
  }

 private:
  std::string& bytes_;
  std::size_t room_;
};

struct scan_run {
  std::string bytes;
  scan_status status;
  int error;
};

scan_run scan_with(const velmir::source& from, const matcher& engine, const rule_table& table,
                   const scan_options& options, std::size_t room) {
  scan_run run;
  sink_with_room sink(run.bytes, room);
  // A small buffer: the pieces' bytes reach the sink in many writes.
  velmir::output_stream out(sink, 32);
  const velmir::report_rules rules(table);
  run.status = velmir::scan_split(from, &engine, rules, out, options);
  out.flush();
  run.error = out.error();
  // Whether a failed write shows during the scan or at the last flush
  // depends on how the bytes were buffered; the error is what tells.
  if (run.status == scan_status::write_failed) run.status = scan_status::scanned;
  return run;
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Random lines of the bytes that matter, a byte 26 rarely.
std::string random_source(unsigned seed) {
  std::mt19937 random(seed);
  const std::string bytes = "foobarx aaaa\n\n\r\0"s;
  std::string source;
  const std::size_t size = random() % 300;
  for (std::size_t i = 0; i < size; ++i) {
    source += random() % 400 == 0 ? '\x1a' : bytes[random() % bytes.size()];
  }
  return source;
}

struct seam_case {
  const char* what;
  std::string source;
};

const seam_case seam_cases[] = {
    {"empty", ""},
    {"a hit on every line", repeated("foo\n", 40)},
    {"hits at both ends of lines", repeated("foo a bar\nbarfoo\n", 20)},
    {"no line end at the end", repeated("a foo\n", 10) + "foo"},
    {"a line longer than a piece", "foo\n" + repeated("xfoo bar aa ", 30) + "foo\nbar\n"},
    {"lines longer than a piece, one after the other", repeated(repeated("bar foo", 9) + "\n", 5)},
    {"a byte 26 in a later piece", repeated("foo bar\n", 12) + "oo\x1a" "foo\n" + repeated("bar\n", 20)},
    {"a byte 26 on its own line", repeated("foo\n", 12) + "\x1a\n" + repeated("bar\n", 20)},
    {"bytes 13 across the seams", repeated("foo\r\n", 10) + repeated("\r", 30) + "f\ro\ro\r\n" + repeated("b\rar\r\r\n", 10)},
    {"a byte 0 in a line that spans pieces", repeated("foo bar ", 10) + "\0foo bar "s + repeated("foo ", 10) + "\nfoo\n"},
    {"a line of bytes 0", "foo\n"s + std::string(100, '\0') + "\nbar\n"},
    {"empty lines", repeated("\n", 30) + "foo\n" + repeated("\n\r\n", 30) + "bar"},
    {"many hits", repeated("aaaaaaaaaaaaaaaaaaaa foofoofoo x x x\n", 60)},
};

#if VELMIR_THREAD_SANITIZED
// ThreadSanitizer slows each scan some thirty times: there, the seams in
// two piece sizes and one thread count check the threads' sharing.
const std::size_t piece_sizes[] = {3, 64};
const int thread_counts[] = {8};
constexpr unsigned random_sources = 4;
#else
const std::size_t piece_sizes[] = {1, 3, 7, 64};
const int thread_counts[] = {2, 8};
constexpr unsigned random_sources = 20;
#endif
constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

// How many report bytes a piece may hold before its turn, and how many the
// sink takes: room for all, or for half, when the write fails.
struct output_limits {
  std::size_t held;
  bool half_the_room;
};
const output_limits output_limits_tried[] = {{1, false}, {1 << 20, false}, {1, true}, {1 << 20, true}};

class SplitScan : public ::testing::Test {
 protected:
  // Every engine, piece size and thread count gives the bytes and status
  // of one thread, from memory and from a file, with held bytes that make
  // pieces wait for their turn and with room for only part of the report.
  void expect_same_as_one_thread(const std::string& what, const std::string& source) {
    const std::string path = dir_.write("a.c", source);
    const velmir::source sources[] = {velmir::source::in_memory(path.c_str(), source),
                                      velmir::source::file(path.c_str())};
    for (const engine_maker& kind : engine_table) {
      if (!kind.as_scans_build_it) continue;
      std::unique_ptr<matcher> engine = kind.make(table_, 0);
      ASSERT_NE(engine, nullptr) << kind.name;
      for (const velmir::source& from : sources) {
        const scan_run whole = scan_with(from, *engine, table_, {}, no_limit);
        for (std::size_t piece_size : piece_sizes) {
          for (int threads : thread_counts) {
            for (const output_limits& limits : output_limits_tried) {
              const std::size_t room = limits.half_the_room ? whole.bytes.size() / 2 : no_limit;
              const scan_run expected = room == no_limit ? whole : scan_with(from, *engine, table_, {}, room);
              const scan_run split = scan_with(from, *engine, table_, {threads, 0, piece_size, limits.held}, room);
              const std::string context = what + ", " + kind.name + (from.bytes() ? " from memory" : " from a file") +
                                          ", pieces of " + std::to_string(piece_size) + ", " +
                                          std::to_string(threads) + " threads, " + std::to_string(limits.held) +
                                          " bytes held, room for " + std::to_string(room);
              EXPECT_EQ(split.bytes, expected.bytes) << context;
              EXPECT_EQ(split.status, expected.status) << context;
              EXPECT_EQ(split.error, expected.error) << context;
            }
          }
        }
      }
    }
  }

  velmir::test::scratch_dir dir_;
  rule_table table_ = table_of(names);
};

TEST_F(SplitScan, GivesTheBytesOfOneThreadAtEverySeam) {
  for (const seam_case& made : seam_cases) expect_same_as_one_thread(made.what, made.source);
}

TEST_F(SplitScan, GivesTheBytesOfOneThreadForRandomSources) {
  for (unsigned seed = 0; seed < random_sources; ++seed) expect_same_as_one_thread("seed " + std::to_string(seed), random_source(seed));
}

// Sources large enough for pieces of their real size, read in many chunks,
// each piece's report in many blocks: held by the threads ahead while it
// fits the budget, then waiting for their turn.
struct full_size_case {
  const char* what;
  std::string source;
};

const std::string filler(55, '.');
const full_size_case full_size_cases[] = {
    {"many hits", repeated("x foo" + filler + "\n", 25000)},
    {"a line that runs far past its piece's end",
     repeated("foo bar\n", 40000) + "foo" + std::string(300 << 10, 'a') + " bar\n" + repeated("bar foo\n", 40000)},
    {"bytes 13 before the hits and a byte 26 near the end", repeated("\rfoo" + filler + "\r\n", 20000) + "\x1a" + "foo\n"},
};

TEST_F(SplitScan, GivesTheBytesOfOneThreadAtFullSize) {
  const std::unique_ptr<matcher> engine = engine_table[0].make(table_, 0);
  const std::size_t held_tried[] = {scan_options{}.held_bytes, 4096};
  for (const full_size_case& made : full_size_cases) {
    const std::string path = dir_.write("a.c", made.source);
    for (const velmir::source& from : {velmir::source::in_memory(path.c_str(), made.source), velmir::source::file(path.c_str())}) {
      const scan_run whole = scan_with(from, *engine, table_, {}, no_limit);
      for (int threads : thread_counts) {
        for (std::size_t held : held_tried) {
          scan_options options{.threads = threads, .split_from = 0};
          options.held_bytes = held;
          const scan_run split = scan_with(from, *engine, table_, options, no_limit);
          const std::string context = std::string(made.what) + (from.bytes() ? " from memory, " : " from a file, ") +
                                      std::to_string(threads) + " threads, " + std::to_string(held) + " bytes held";
          EXPECT_EQ(split.bytes, whole.bytes) << context;
          EXPECT_EQ(split.status, whole.status) << context;
        }
      }
    }
  }
}

#ifndef _WIN32
// Takes every byte; before the first, while most pieces are still to be
// read, does `meddle` to the source.
class meddling_sink final : public velmir::output_sink {
 public:
  meddling_sink(std::string& bytes, std::function<void()> meddle) : bytes_(bytes), meddle_(std::move(meddle)) {}
  int write(std::string_view bytes) override {
    if (meddle_) std::exchange(meddle_, nullptr)();
    bytes_.append(bytes);
    return 0;
  }

 private:
  std::string& bytes_;
  std::function<void()> meddle_;
};

// A source replaced or deleted during the scan gives the report of its old
// content whole, as it does to one thread, from a file named and from one
// opened already. (Windows replaces or deletes no file that is open.)
TEST_F(SplitScan, ASourceChangedDuringTheScanGivesItsOldContentWhole) {
  const std::string old_content = repeated("foo bar\n", 200);
  struct change {
    const char* what;
    std::function<void(const std::string& path, const velmir::test::scratch_dir& dir)> make;
  };
  const change changes[] = {
      {"replaced by a rename",
       [](const std::string& path, const velmir::test::scratch_dir& dir) {
         std::filesystem::rename(dir.write("new.c", repeated("aa\n", 300)), path);
       }},
      {"deleted", [](const std::string& path, const velmir::test::scratch_dir&) { std::filesystem::remove(path); }},
  };
  const std::unique_ptr<matcher> engine = engine_table[0].make(table_, 0);
  for (const bool opened : {false, true}) {
    for (const change& made : changes) {
      const std::string path = dir_.write("a.c", old_content);
      const scan_run whole = scan_with(velmir::source::file(path.c_str()), *engine, table_, {}, no_limit);
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const velmir::source from = opened ? velmir::source::opened(fd, {}, path.c_str()) : velmir::source::file(path.c_str());
      std::string bytes;
      meddling_sink sink(bytes, [&] { made.make(path, dir_); });
      velmir::output_stream out(sink, 32);
      const velmir::report_rules rules(table_);
      const scan_status status = velmir::scan_split(from, engine.get(), rules, out, {2, 0, 7, 1});
      ::close(fd);
      EXPECT_TRUE(out.flush());
      EXPECT_EQ(status, scan_status::scanned) << made.what << (opened ? ", opened" : ", named");
      EXPECT_EQ(bytes, whole.bytes) << made.what << (opened ? ", opened" : ", named");
    }
  }
}
#endif

// Through the library: the status and messages too, and the sources it does
// not split.
TEST_F(SplitScan, RuleRunGivesTheBytesOfOneThread) {
  const std::string rules = dir_.write("rules.ini", velmir::test::rule_file_with_apis("foo=text\nbar=text=fix\n"));
  const velmir::rule_run run = velmir::rule_run::load(rules.c_str());
  const std::string source = repeated("foo bar\r\n", 50) + "foo";
  const std::string path = dir_.write("a.c", source);
  const std::string missing = dir_ / "missing.c";
  const velmir::source sources[] = {velmir::source::file(path.c_str()), velmir::source::in_memory("a.c", source),
                                    velmir::source::file(missing.c_str()), velmir::source::file(dir_.path().c_str())};
  for (const velmir::source& from : sources) {
    std::string expected;
    velmir::memory_sink expected_sink(expected);
    const velmir::scan_result one = run.scan(from, expected_sink);
    std::string actual;
    velmir::memory_sink actual_sink(actual);
    const velmir::scan_result split = run.scan(from, actual_sink, {4, 0, 16, 64});
    EXPECT_EQ(actual, expected) << from.path();
    EXPECT_EQ(split.exit_status, one.exit_status) << from.path();
    EXPECT_EQ(split.outcome, one.outcome) << from.path();
  }
}

}  // namespace
}  // namespace velmir::test
