// The in-process road against the spawned one: the host with velmir's own
// scanner in its process (the default) gives exactly what it gives when it
// starts the built velmir for each file, one at a time.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "program/host_program_fixture.h"
#include "print/sarif_check.h"
#include "support/host_line_cases.h"

namespace velmir::test {
namespace {

const char* const other_sections = "[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n";

// Where two outputs part, with a little of each from there; empty when
// they are equal. The outputs are too long for a diff of their lines.
std::string where_they_part(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "they part at byte " + std::to_string(at) + ":\n  got      " + got.substr(from, 200) +
         "\n  expected " + expected.substr(from, 200);
}

class HostRoads : public HostProgram {
 protected:
  void write_rules(const std::string& name, const std::string& apis) {
    write_file(in_tree(name), "[APIS]\n" + apis + other_sections);
  }

  // Runs the host once per road and form and requires the same output;
  // gives the spawned road's in the gnu form.
  program_result expect_equal_roads(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& formats = {"gnu", "json", "sarif"}) {
    program_result gnu;
    for (const std::string& format : formats) {
      const program_result spawned = run({"--format", format, "--jobs", "1", "--scanner", SCANNER_PROGRAM}, arguments);
      if (format == "gnu") gnu = spawned;
      if (format == "sarif" && !spawned.out.empty()) {
        EXPECT_EQ(sarif_problems(spawned.out), std::vector<std::string>());
      }
      // The filter on the scanning threads, and on the host's thread alone.
      for (const std::vector<std::string>& way :
           {std::vector<std::string>{"--jobs", "1"}, {"--jobs", "4"}, {"--jobs", "4", "--filter-instances", "1"},
            {"--jobs", "4", "--filter-instances", "5"}}) {
        std::vector<std::string> options = {"--format", format};
        options.insert(options.end(), way.begin(), way.end());
        const program_result in_process = run(options, arguments);
        const std::string said = format + " " + testing::PrintToString(way);
        EXPECT_EQ(where_they_part(in_process.out, spawned.out), "") << said;
        EXPECT_EQ(where_they_part(in_process.err, spawned.err), "") << said;
        EXPECT_EQ(in_process.exit_status, spawned.exit_status) << said;
      }
    }
    return gnu;
  }

  // A FIFO among the arguments gets a line for each run: written before the
  // host starts, its writer kept open until the line is read (or the host
  // has ended), so that the scan reads the line and then its end.
  program_result run(std::vector<std::string> options, const std::vector<std::string>& arguments) {
    options.insert(options.end(), arguments.begin(), arguments.end());
    if (fifo.empty()) return host(options);
    const int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "  NAME(fifo);\n", 14), 14);
    std::atomic<bool> host_ended = false;
    std::thread writer([&] {
      int unread = 1;
      while (!host_ended && ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::close(fd);
    });
    program_result result = host(options);
    host_ended = true;
    writer.join();
    return result;
  }

  std::string fifo;
};

TEST_F(HostRoads, TheDefaultRoadGivesWhatTheSpawnedScannerGives) {
  write_rules("rules.ini", "NAME=1;TEXT;FIX\nLONG=1;" + std::string(150, 't') + ";FIX\nCR=1;c\n");
  write_file(in_tree("src/a.c"), std::string(11, '\n') + "    NAME(x); LONG\n");
  write_file(in_tree("src/a~b.c"), "NAME\n");
  write_file(in_tree("src/new\nline.c"), "x NAME\n");
  write_file(in_tree("src/" + std::string(130, 'p') + ".c"), "LONG NAME\n");
  write_file(in_tree("src/binary.c"), "NAME\n" + std::string(1, '\0'));
  write_file(in_tree("src/utf-8.c"), "\xc3\xa4\xf0\x9f\x98\x80 NAME \xff NAME\r\n");
  write_file(in_tree("src/.hidden.c"), "NAME\n");
  write_file(in_tree("src/text-mode.c"), "Fo\rNAME CR\r\n NAME\x1a NAME\n");
  write_file(in_tree("src/big.c"), std::string(32767, '\n') + std::string(40000, ' ') + "NAME\n" +
                                       std::string(32768, '\n') + "NAME LONG\n");
  std::string many;
  for (int line = 0; line < 110000; ++line) many += "NAME\n";
  write_file(in_tree("src/many.c"), many);  // a capture past what the host holds in memory
  std::filesystem::create_directories(in_tree("src/folder.c"));
  fifo = in_tree("fifo.c");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const program_result spawned = expect_equal_roads({"rules.ini", "src", "missing.c", "src/binary.c",
                                                     "src/.hidden.c", "fifo.c", std::string(140, 'm') + ".c",
                                                     "src/a~b.c"});
  // All of it reached the output.
  for (const char* hit : {"src/new\nline.c:1:3: ", "src/many.c:110000:1: ", "fifo.c:1:3: ",
                                 "src/.hidden.c:1:1: ", "src/big.c:32768:40001: ", "src/text-mode.c:2:2: "})
    EXPECT_NE(spawned.out.find(hit), std::string::npos) << hit;
  EXPECT_NE(spawned.err.find("velmir-host: missing.c: File not found!\n"), std::string::npos);
  EXPECT_EQ(spawned.exit_status, 2);
}

// Past 16 MB the default road splits a file among its threads: its hits
// come back in order, also across the pieces' seams and after a byte 13.
TEST_F(HostRoads, AFileLargeEnoughToSplitGivesWhatTheSpawnedScannerGives) {
  write_rules("rules.ini", "NAME=1;TEXT;FIX\n");
  const std::string clean_line = std::string(63, 'c') + "\n";
  std::string big;
  for (int megabyte = 0; megabyte < 17; ++megabyte) {
    for (int line = 0; line < (1 << 20) / 64; ++line) big += clean_line;
    big += megabyte % 2 ? "NAME\r\n" : "  NAME(x); NAME\n";
  }
  write_file(in_tree("big.c"), big + "NAME");
  // The forms print what either road scanned: the gnu form is enough here.
  const program_result spawned = expect_equal_roads({"rules.ini", "big.c"}, {"gnu"});
  EXPECT_NE(spawned.out.find("big.c:278546:1: "), std::string::npos) << spawned.out.substr(0, 300);
  EXPECT_EQ(spawned.exit_status, 1);
}

// A file split among threads is read by the filter while its scan goes on:
// a capture far past what may wait in memory, and lines cut at the limit,
// come out as the spawned scanner's, with the files before and after it.
TEST_F(HostRoads, AFileReadWhileItIsScannedGivesWhatTheSpawnedScannerGives) {
  write_rules("rules.ini", "NAME=1;TEXT;FIX\nLONG=1;" + std::string(150, 't') + ";FIX\n");
  std::string big;
  for (int line = 0; big.size() < (17u << 20); ++line)
    big += (line % 7 ? "  NAME(x);" : "LONG") + std::string(89, ' ') + "\n";
  write_file(in_tree("b.c"), big + "NAME");
  write_file(in_tree("a.c"), "NAME\n");
  write_file(in_tree("c.c"), "NAME\n");
  const program_result spawned = expect_equal_roads({"rules.ini", "a.c", "b.c", "c.c"}, {"gnu"});
  EXPECT_GT(spawned.out.size(), std::size_t{6} << 20);
  EXPECT_EQ(spawned.exit_status, 1);
}

// Captures of every shape the filter reads, each in several files so that
// the scanning threads' filter instances take turns: what the host writes is
// that of one instance, in input order.
TEST_F(HostRoads, TheFilterOnTheScanningThreadsGivesWhatOneInstanceGives) {
  std::string apis = "NAME=1;TEXT;FIX\nTILDES=1;a~~b~;~fix~\nBARE=1\n";
  // Report lines of every length about the filter's 132-character line.
  for (int length = 100; length <= 140; ++length)
    apis += "W" + std::to_string(length) + "=1;" + std::string(static_cast<std::size_t>(length) - 40, 'd') + ";F\n";
  write_rules("rules.ini", apis);
  std::string widths;
  for (int length = 100; length <= 140; ++length) widths += "W" + std::to_string(length) + "\n";
  std::string waiting;  // more lines than the filter holds at once, past its 7000-byte refills
  for (int line = 0; line < 5000; ++line) waiting += "NAME TILDES\n";
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"empty.c", ""},
      {"clean.c", "nothing here\n"},
      {"widths.c", widths},
      {"tildes.c", "TILDES BARE TILDES\n"},
      {"far.c", std::string(32768, '\n') + std::string(32768, ' ') + "NAME\n"},
      {"ends.c", "NAME\r\nNAME\rNAME\0NAME\n\n"},
      {"no-end.c", "x NAME"},
      {"waiting.c", waiting},
  };
  std::vector<std::string> arguments = {"rules.ini"};
  for (int copy = 0; copy < 6; ++copy)
    for (const auto& [name, text] : shapes) {
      const std::string path = "t/" + std::to_string(copy) + "-" + name;
      write_file(in_tree(path), text);
      arguments.push_back(path);
    }
  expect_equal_roads(arguments, {"gnu", "json"});
}

// A filter whose runs fail in ways that differ from file to file, on many
// instances at once, is reported as it is on one.
TEST_F(HostRoads, AFilterThatFailsInSomeRunsIsToldInOrderFromEveryInstance) {
  write_rules("rules.ini", "NAME=1;TEXT;FIX\n");
  std::vector<std::string> files;
  for (int file = 0; file < 40; ++file) {
    files.push_back("f" + std::to_string(file) + ".c");
    write_file(in_tree(files.back()), file % 5 ? "NAME\n" : "");
  }
  const auto run_with = [&](const char* instances) {
    std::vector<std::string> options = {"--jobs", "8", "--filter", UNEVEN_FILTER, "--filter-instances", instances,
                                        "rules.ini"};
    options.insert(options.end(), files.begin(), files.end());
    return host(options);
  };
  const program_result one = run_with("1");
  EXPECT_NE(one.err.find("the filter left 1 memory block(s) taken"), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("unexpected call of host service 3"), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("the filter's RUN returned 0"), std::string::npos) << one.err;
  EXPECT_EQ(one.exit_status, 2);
  for (int again = 0; again < 3; ++again) {
    const program_result many = run_with("8");
    EXPECT_EQ(where_they_part(many.out, one.out), "");
    EXPECT_EQ(where_they_part(many.err, one.err), "");
    EXPECT_EQ(many.exit_status, one.exit_status);
  }
}

TEST_F(HostRoads, ARuleFileThatDoesNotLoadEndsBothRoadsAlike) {
  write_file(in_tree("a.c"), "NAME\n");
  write_file(in_tree("no-warnings.ini"), "[APIS]\nNAME=1;TEXT;FIX\n[MESSAGES]\n");
  std::string too_many;
  for (int entry = 0; entry <= 5000; ++entry) too_many += "NAME" + std::to_string(entry) + "=1;TEXT;FIX\n";
  write_rules("too-many.ini", too_many);
  std::filesystem::create_directories(in_tree("folder.ini"));
  for (const char* rules : {"missing.ini", "no-warnings.ini", "too-many.ini", "folder.ini"})
    expect_equal_roads({rules, "a.c", "missing.c"});
}

// The table that the Windows host's tests run too.
TEST_F(HostRoads, LineEndsAndMarkersGiveTheSameReportOnEverySystem) {
  write_file(in_tree("rules.ini"), host_line_rules);
  for (const host_line_case& line_case : host_line_cases()) {
    write_file(in_tree("m.c"), line_case.source);
    const program_result result = expect_equal_roads({"rules.ini", "m.c"}, {"gnu"});
    EXPECT_EQ(result.out, line_case.out) << line_case.name;
    EXPECT_EQ(result.err, "") << line_case.name;
    EXPECT_EQ(result.exit_status, line_case.exit_status) << line_case.name;
  }
}

}  // namespace
}  // namespace velmir::test
