// The scanner against real faults of the machine rather than injected ones:
// a full disk, sources that are no plain files, files it may not read, and
// files far beyond any ordinary size.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

// 104857600 bytes, which the column and size checks below count on exactly.
constexpr std::size_t hundred_mb = 100u << 20;

const std::string foo_rules = rule_file_with_apis("Foo=1;t;f\n");
// The end of a report line, after the path, line and column; a full one reads =path~1~1~Foo,t.
// Fix: f.
const std::string foo_hit_message = "~Foo,t. Fix: f\r\n";
const std::string not_found = "File not found!\r\nError processing the file!\r\n";
const std::string not_processed = "Error processing the file!\r\n";

// Each test gets its own scratch folder with a rules.ini whose API rule reports Foo. The scanner
// takes the rule file first and the source second, and run puts the program's path before them.
class ScannerRealFaults : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }
  std::string write(const std::string& name, std::string_view bytes) const { return dir_.write(name, bytes); }

  // A file of `head`, then `filler` repeated up to `size` bytes, then `tail`,
  // written without holding it all in memory.
  std::string write_large(const std::string& name, std::string_view head, char filler, std::size_t size,
                          std::string_view tail) {
    std::ofstream out(path(name), std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    // At most this one megabyte of filler is held, however large the file; the last part is
    // shortened to fit the size.
    const std::string chunk(1 << 20, filler);
    for (std::size_t left = size; left > 0;) {
      std::size_t part = std::min(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(part));
      left -= part;
    }
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    // The stream closes as the function returns, so the file is complete before the caller can
    // start a scanner on it.
    return path(name);
  }

  program_result run(std::vector<std::string> args, const run_options& options = {}) {
    args.insert(args.begin(), VELMIR_BINARY);
    return run_program(std::move(args), options);
  }

  scratch_dir dir_;
  // Must stay below dir_: members are initialized in order, and write needs the folder.
  std::string rules_ = write("rules.ini", foo_rules);
};

TEST_F(ScannerRealFaults, AFullDiskEndsWithStatus3AndOneLineOnStandardError) {
  const std::string source = write("a.c", "Foo\n");
  std::string many_hits;
  // Three hits on each of 40000 lines give 120000 report lines.
  for (int i = 0; i < 40000; ++i) many_hits += "Foo Foo Foo\n";  // far more output than one buffer
  const std::string large = write("large.c", many_hits);
  struct fault_case {
    const char* name;
    // An empty list makes the scanner print its usage; a source in the first place is a rule file
    // that does not load.
    std::vector<std::string> args;
  } cases[] = {
      {"usage message", {}},
      {"rule file that does not load", {source, source}},
      {"one report line", {rules_, source}},
      {"megabytes of report lines", {rules_, large}},
      {"messages of a missing source", {rules_, path("absent.c")}},
  };
  const std::string full_disk = "velmir: cannot write to standard output: No space left on device\r\n";
  for (const fault_case& c : cases) {
    run_options options;
    // Every write to this device fails with ENOSPC, while opening it succeeds. Comparing the whole
    // of standard error also shows that the message appears once, even for megabytes of output.
    options.stdout_path = "/dev/full";
    program_result result = run(c.args, options);
    EXPECT_EQ(result.exit_status, 3) << c.name;
    EXPECT_EQ(result.err, full_disk) << c.name;
  }
}

TEST_F(ScannerRealFaults, AFullDiskLosesNothingWhenThereIsNothingToWrite) {
  run_options options;
  options.stdout_path = "/dev/full";
  program_result result = run({rules_, write("clean.c", "nothing here\n")}, options);
  // The device would fail any write, so status 0 shows that a run without hits writes nothing.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_F(ScannerRealFaults, SourcesAndRuleFilesThatAreNoPlainFiles) {
  // A blocking open for reading would wait here for a writer that never comes; the timed_out
  // checks catch that.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string source = write("a.c", "Foo\n");
  // Opens, but every read fails: there is no memory at address 0.
  const std::string unreadable_contents = "/proc/self/mem";
  struct input_case {
    const char* name;
    std::string input;
    // Just the source role differs from case to case: as a rule file, each input gives the same
    // load error and status 1.
    std::string out_as_source;
  } cases[] = {
      {"directory", dir_.path(), not_found},
      {"FIFO without a writer", path("fifo"), ""},
      {"file whose reads fail", unreadable_contents, not_processed},
  };
  for (const input_case& c : cases) {
    program_result as_source = run({rules_, c.input});
    EXPECT_FALSE(as_source.timed_out) << c.name;
    EXPECT_EQ(as_source.out, c.out_as_source) << c.name;
    // A source that cannot be read does not change the exit status; the trouble shows on standard
    // output alone.
    EXPECT_EQ(as_source.exit_status, 0) << c.name;
    EXPECT_EQ(as_source.err, "") << c.name;

    program_result as_rules = run({c.input, source});
    EXPECT_FALSE(as_rules.timed_out) << c.name;
    EXPECT_EQ(as_rules.out, "Error Loading VELMIR.INI. Tried " + c.input + ".\r\n") << c.name;
    EXPECT_EQ(as_rules.exit_status, 1) << c.name;
  }
}

TEST_F(ScannerRealFaults, AFifoWithAWriterIsReadToItsEnd) {
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, so the data waits in the FIFO and the
  // scanner finds a writer there when it opens it.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string data = "Foo\nx Foo\n";
  // The ten bytes fit in the FIFO's buffer, so this write returns before any scanner has started.
  ASSERT_EQ(::write(writer, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  running_program scanner({VELMIR_BINARY, rules_, fifo});
  // The writer leaves once the scanner has taken everything.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int waiting = 1;
  // FIONREAD tells how many bytes are still unread. The time limit keeps a scanner that never
  // reads from hanging the test.
  while (ioctl(writer, FIONREAD, &waiting) == 0 && waiting > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The scanner sees the end of the file only when no writer is left, so this must come before
  // finish. O_CLOEXEC matters for the same reason: a descriptor inherited by the scanner would
  // keep the FIFO open.
  close(writer);
  program_result result = scanner.finish();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, "=" + fifo + "~1~1" + foo_hit_message + "=" + fifo + "~2~3" + foo_hit_message);
  EXPECT_EQ(result.exit_status, 0);
}

// Root reads them all the same, so the scanner runs as nobody then.
TEST_F(ScannerRealFaults, FilesOfMode000CannotBeOpened) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "running as root, and " << setpriv_program << " is missing";
  const std::string locked = write("locked", foo_rules);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // Nobody must be able to enter the folder and read the rules; otherwise the first run would fail
  // on those and not on the locked source.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(rules_.c_str(), 0644), 0);
  nobodys_place place;
  const auto run_as_nobody = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{place.of(VELMIR_BINARY)};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {.folder = "/", .as_nobody = true});
  };
  program_result as_source = run_as_nobody({rules_, locked});
  EXPECT_EQ(as_source.out, not_found);
  EXPECT_EQ(as_source.exit_status, 0);
  program_result as_rules = run_as_nobody({locked, locked});
  EXPECT_EQ(as_rules.out, "Error Loading VELMIR.INI. Tried " + locked + ".\r\n");
  EXPECT_EQ(as_rules.exit_status, 1);
}

// Comment lines above the first header, many millions of them, cost neither
// time nor memory per line.
TEST_F(ScannerRealFaults, ARuleFileOf100MegabytesOfCommentsLoads) {
  const std::string source = write("a.c", "Foo\n");
  std::string comments;
  for (std::size_t i = 0; i < (1 << 20) / 8; ++i) comments += "# note\n";  // a megabyte of them
  const std::string rules = write("comments.ini", "");
  {
    // The inner block closes this stream, and so flushes it, before the scanner reads the file.
    std::ofstream out(rules, std::ios::binary);
    // 131072 lines of seven bytes, a hundred times over: 13107200 comment lines ahead of the first
    // header.
    for (int i = 0; i < 100; ++i) out << comments;
    out << foo_rules;
  }
  program_result result = run({rules, source});
  EXPECT_EQ(result.out, "=" + source + "~1~1" + foo_hit_message);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(ScannerRealFaults, ARuleOf100MegabytesIsReportedWhole) {
  const std::string source = write("a.c", "Foo\n");
  const std::string rules =
      write_large("described.ini", "[APIS]\nFoo=1;", 'd', hundred_mb, ";f\n" + sections_after_apis);
  program_result result = run({rules, source});
  const std::string head = "=" + source + "~1~1~Foo,";
  const std::string tail = ". Fix: f\r\n";
  // Asserted first because substr throws when its start lies past the end, and the checks below
  // rely on this length.
  ASSERT_EQ(result.out.size(), head.size() + hundred_mb + tail.size());
  EXPECT_EQ(result.out.substr(0, head.size()), head);
  // The first byte other than d must be the full stop after the description, so the run of d is
  // unbroken and has its full length.
  EXPECT_EQ(result.out.find_first_not_of('d', head.size()), head.size() + hundred_mb);
  EXPECT_EQ(result.out.substr(head.size() + hundred_mb), tail);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(ScannerRealFaults, ARuleFileOf100MegabytesWithoutSectionsDoesNotLoad) {
  // No line end either, so the whole file is a single line.
  const std::string rules = write_large("sectionless.ini", "", '\x7f', hundred_mb, "");
  program_result result = run({rules, write("a.c", "Foo\n")});
  EXPECT_EQ(result.out, "Error Loading VELMIR.INI. Tried " + rules + ".\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(ScannerRealFaults, ASourceLineOf100MegabytesIsSearchedWhole) {
  const std::string source = write_large("long.c", "Foo", '.', hundred_mb, "Foo aFoo\nFoo");
  program_result result = run({rules_, source});
  const std::string at = "=" + source + "~";
  // The second hit follows three bytes of Foo and the dots, hence column 104857600 + 3 + 1. The
  // Foo in aFoo is no hit because a letter precedes it, and the last line counts without a line
  // end.
  EXPECT_EQ(result.out, at + "1~1" + foo_hit_message + at + "1~" + std::to_string(hundred_mb + 4) +
                            foo_hit_message + at + "2~1" + foo_hit_message);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(ScannerRealFaults, LineNumbersOf70000LinesStayExact) {
  std::string lines, expected;
  const std::string source = path("many.c");
  // Goes past 65535, where a 16-bit line count would wrap to 0.
  for (int line = 1; line <= 70000; ++line) {
    lines += "Foo\n";
    expected += "=" + source + "~" + std::to_string(line) + "~1" + foo_hit_message;
  }
  write("many.c", lines);
  program_result result = run({rules_, source});
  EXPECT_EQ(result.exit_status, 0);
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text. The message
  // counts the line ends before the first difference and adds one; mismatch gets both ends, so
  // outputs of unequal length are fine.
  EXPECT_TRUE(result.out == expected) << "the output differs from line "
                                      << std::count(result.out.begin(),
                                                    std::mismatch(result.out.begin(), result.out.end(),
                                                                  expected.begin(), expected.end())
                                                        .first,
                                                    '\n') + 1;
}

}  // namespace
}  // namespace velmir::test
