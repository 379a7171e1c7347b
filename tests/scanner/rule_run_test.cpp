// The scanner as a library against the velmir program: the same bytes and
// exit status for each source, read from a file, an opened file or memory, written
// into memory or a descriptor, and from several threads at once.
#include "scanner/rule_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace std::string_literals;

// The test's own descriptors stay out of the programs it starts and pass
// every byte unchanged.
#ifdef _WIN32
constexpr int own_binary = O_NOINHERIT | O_BINARY;
#else
constexpr int own_binary = O_CLOEXEC;
#endif

struct library_run {
  std::string out;
  int status;
};

library_run scan_into_memory(const velmir::rule_run& run, const velmir::source& from) {
  std::string out;
  velmir::memory_sink sink(out);
  const velmir::scan_result result = run.scan(from, sink);
  EXPECT_EQ(result.outcome, velmir::scan_outcome::completed);
  return {out, result.exit_status};
}

// The scan of a file opened here, `first` of its bytes read before it.
library_run scan_opened(const velmir::rule_run& run, const std::string& path, std::size_t first) {
  const int fd = ::open(path.c_str(), O_RDONLY | own_binary);
  EXPECT_GE(fd, 0) << path;
  std::string read_before(first, '\0');
  const ssize_t got = ::read(fd, read_before.data(), first);
  EXPECT_GE(got, 0) << path;
  read_before.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  library_run scanned = scan_into_memory(run, velmir::source::opened(fd, read_before, path.c_str()));
  ::close(fd);
  return scanned;
}

// Lines without a hit and now and then one with two, `bytes` long in all.
std::string sparse_hits(std::size_t bytes) {
  std::string text;
  for (std::size_t line = 0; text.size() < bytes; ++line)
    text += line % 100 == 99 ? "  Foo(Qux);\n" : "int something_else = 1;\n";
  return text;
}

class RuleRun : public ::testing::Test {
 protected:
  std::string rules_with(std::string_view apis) { return dir_.write("rules.ini", rule_file_with_apis(apis)); }
  std::string write_file(const std::string& name, std::string_view bytes) { return dir_.write(name, bytes); }
  std::string path_of(const std::string& name) const { return dir_ / name; }

  program_result program(const std::string& rules, const std::string& source) {
    return run_program({VELMIR_BINARY, rules, source}, {.folder = dir_.path()});
  }

  scratch_dir dir_;
};

// 5001 entries: one more than a table holds.
std::string too_many_entries() {
  std::string apis;
  for (int i = 0; i < 5001; ++i) apis += "N" + std::to_string(i) + "=1;t\n";
  return rule_file_with_apis(apis);
}

struct program_case {
  const char* what;
  std::optional<std::string> rule_file;  // none: there is no rule file
  std::optional<std::string> source;     // none: there is no source file
};

const std::string block_crossing_line =
    std::string((1 << 20) - 2, ' ') + "Foo" + std::string(1 << 20, '.') + "Qux\nFoo\n";

const program_case program_cases[] = {
    {"hits with their messages", rule_file_with_apis("Foo=1;Bar;Baz\nQux\nFoo=2;again\n"),
     "Foo Qux\n\n x(Foo)Qux\n"},
    {"text mode: CR LF, byte 13 dropped, byte 26 ends", rule_file_with_apis("Foo=1;t\n"),
     "Fo\ro Foo\r\n Foo\x1a Foo\n"},
    {"a line's search ends at its byte 0", rule_file_with_apis("Foo=1;t\n"), "x\0Foo\nFoo"s},
    {"an empty source", rule_file_with_apis("Foo=1;t\n"), ""},
    {"no rules at all", rule_file_with_apis(""), "Foo\n"},
    {"a line across blocks keeps its columns", rule_file_with_apis("Foo=1;t\nQux=1;u\n"),
     block_crossing_line},
    {"large enough for the compiled engine", rule_file_with_apis("Foo=1;t\nQux=1;u\n"),
     sparse_hits(4 << 20)},
    {"a missing source", rule_file_with_apis("Foo=1;t\n"), std::nullopt},
    {"a missing rule file", std::nullopt, "Foo\n"},
    {"a rule file without all sections", "[APIS]\nFoo=1;t\n", "Foo\n"},
    {"a rule file with too many entries", too_many_entries(), "N1\n"},
};

TEST_F(RuleRun, GivesTheProgramsBytesAndStatusForFilesAndMemory) {
  for (const program_case& tried : program_cases) {
    const std::string rules = tried.rule_file ? write_file("rules.ini", *tried.rule_file) : path_of("absent.ini");
    const std::string source = tried.source ? write_file("a.c", *tried.source) : path_of("absent.c");
    const program_result expected = program(rules, source);
    const velmir::rule_run run = velmir::rule_run::load(rules.c_str());
    EXPECT_EQ(run.loaded(), expected.exit_status == velmir::exit_completed) << tried.what;
    const library_run from_file = scan_into_memory(run, velmir::source::file(source.c_str()));
    EXPECT_EQ(from_file.out, expected.out) << tried.what;
    EXPECT_EQ(from_file.status, expected.exit_status) << tried.what;
    if (tried.source) {
      const library_run from_memory =
          scan_into_memory(run, velmir::source::in_memory(source.c_str(), *tried.source));
      EXPECT_EQ(from_memory.out, expected.out) << tried.what;
      EXPECT_EQ(from_memory.status, expected.exit_status) << tried.what;
      // Read before: none, a few bytes (within a CR LF of the second case), a probe's worth.
      for (const std::size_t first : {0, 3, 8192}) {
        const library_run from_opened = scan_opened(run, source, first);
        EXPECT_EQ(from_opened.out, expected.out) << tried.what << ", " << first << " bytes read before";
        EXPECT_EQ(from_opened.status, expected.exit_status) << tried.what << ", " << first << " bytes read before";
      }
    }
    std::filesystem::remove(rules);
    std::filesystem::remove(source);
  }
}

// Names the file at `source`, when there is one, also as `named`. Windows
// grants symbolic links to the privileged alone: a copy stands in there.
void name_also(const std::string& source, const std::string& named) {
#ifdef _WIN32
  if (std::filesystem::exists(source)) std::filesystem::copy_file(source, named);
#else
  std::filesystem::create_symlink(source, named);
#endif
}

// A file read at one path and named by another gives what the program
// gives when it is handed the other name, a link to the file.
TEST_F(RuleRun, AFileNamedApartGivesWhatTheProgramGivesForThatName) {
  const std::string rules = rules_with("Foo=1;t\n");
  const std::string named = path_of("s-0");
  for (const std::optional<std::string>& source_text : {std::optional<std::string>("x Foo\n"), std::optional<std::string>()}) {
    const std::string source = source_text ? write_file("a~b.c", *source_text) : path_of("absent.c");
    std::filesystem::remove(named);
    name_also(source, named);
    const program_result expected = program(rules, named);
    const velmir::rule_run run = velmir::rule_run::load(rules.c_str());
    const library_run got = scan_into_memory(run, velmir::source::file(source.c_str(), named.c_str()));
    EXPECT_EQ(got.out, expected.out) << source;
    EXPECT_EQ(got.status, expected.exit_status) << source;
    if (source_text) {
      EXPECT_NE(got.out.find("=" + named + "~"), std::string::npos);
    }
  }
}

TEST_F(RuleRun, AFailedWriteOfTheSinkEndsLikeTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full";
#endif
  const std::string rules = rules_with("Foo=1;t\n");
  const std::string source = write_file("a.c", "Foo\n");
  const program_result expected =
      run_program({VELMIR_BINARY, rules, source}, {.folder = dir_.path(), .stdout_path = "/dev/full"});
  ASSERT_EQ(expected.exit_status, velmir::exit_abnormal);
  const int full_disk = ::open("/dev/full", O_WRONLY | own_binary);
  ASSERT_GE(full_disk, 0);
  velmir::descriptor_sink sink(full_disk);
  const velmir::scan_result result =
      velmir::rule_run::load(rules.c_str()).scan(velmir::source::file(source.c_str()), sink);
  EXPECT_EQ(result.exit_status, expected.exit_status);
  EXPECT_EQ(result.outcome, velmir::scan_outcome::write_failed);
  EXPECT_EQ(result.write_error, ENOSPC);
  EXPECT_EQ(sink.close(), 0);
}

// More report than one output buffer holds, so that it goes out in several writes.
TEST_F(RuleRun, ADescriptorSinkGetsTheBytesOfAMemorySink) {
  const std::string rules = rules_with("Foo=1;t\nQux=1;u\n");
  std::string source_text;
  for (int i = 0; i < 40000; ++i) source_text += "Foo Qux Foo\n";
  const std::string source = write_file("a.c", source_text);
  const velmir::rule_run run = velmir::rule_run::load(rules.c_str());
  const library_run in_memory = scan_into_memory(run, velmir::source::file(source.c_str()));
  ASSERT_GT(in_memory.out.size(), 1u << 20);

  const std::string captured = path_of("captured");
  const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | own_binary, 0600);
  ASSERT_GE(fd, 0);
  velmir::descriptor_sink sink(fd);
  const velmir::scan_result result = run.scan(velmir::source::file(source.c_str()), sink);
  EXPECT_EQ(sink.close(), 0);
  EXPECT_EQ(result.outcome, velmir::scan_outcome::completed);
  EXPECT_EQ(result.exit_status, in_memory.status);
  EXPECT_EQ(read_file(captured), in_memory.out);
}

// Both engines are built while the threads already run, by whichever
// thread needs them first: the one that scans faster once the run's bytes
// win its build back, or at once in a run told to expect many bytes, while
// the other threads go on with the first.
TEST_F(RuleRun, EightThreadsAtOnceGiveWhatOneThreadGives) {
  const std::string rules = rules_with("Foo=1;t\nQux=1;u\nFoo=2;twice\n");
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < 8; ++i) {
    std::string text = sparse_hits((i % 2 ? 4 << 20 : 100 << 10) + i * 1000);
    sources.push_back(write_file("source" + std::to_string(i) + ".c", text));
  }
  std::vector<library_run> expected;
  {
    const velmir::rule_run one_thread = velmir::rule_run::load(rules.c_str());
    for (const std::string& source : sources)
      expected.push_back(scan_into_memory(one_thread, velmir::source::file(source.c_str())));
  }
  for (const std::size_t announced : {std::size_t{0}, std::size_t{1} << 30}) {
    const velmir::rule_run shared = velmir::rule_run::load(rules.c_str());
    shared.expect_bytes(announced);
    // Each thread scans its source a few times, so that the scans overlap.
    constexpr int rounds = 4;
    std::vector<std::vector<library_run>> got(sources.size());
    std::latch start(static_cast<std::ptrdiff_t>(sources.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        for (int round = 0; round < rounds; ++round)
          got[i].push_back(scan_into_memory(shared, velmir::source::file(sources[i].c_str())));
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      for (const library_run& scanned : got[i]) {
        EXPECT_EQ(scanned.out, expected[i].out) << sources[i] << ", announced " << announced;
        EXPECT_EQ(scanned.status, expected[i].status) << sources[i] << ", announced " << announced;
      }
    }
  }
}

}  // namespace
}  // namespace velmir::test
