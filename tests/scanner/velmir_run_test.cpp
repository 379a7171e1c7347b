// Runs the built velmir program on fixture files and checks its bytes on
// standard output and standard error and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace std::string_literals;

class VelmirRun : public ::testing::Test {
 protected:
  // Runs the scanner in the scratch folder.
  program_result run(std::vector<std::string> args, const std::string& stdout_path = "") {
    args.insert(args.begin(), VELMIR_BINARY);
    // Names like a.c resolve in the scratch folder because the program starts there. With a
    // stdout_path the output goes to that file instead of result.out.
    return run_program(std::move(args), {.folder = dir.path(), .stdout_path = stdout_path});
  }

  // Scans `source` against an [APIS] body; the source is named a.c.
  program_result scan(std::string_view apis, std::string_view source) {
    std::string rules = dir.write("rules.ini", rule_file_with_apis(apis));
    dir.write("a.c", source);
    // The rules go by the path write() gave back, the source by its bare name, so report lines
    // start with =a.c wherever the scratch folder lies.
    return run({rules, "a.c"});
  }

  scratch_dir dir;
};

const std::string usage = "Error in calling program!  Should be VELMIR c:...VELMIR.INI filename\r\n\r\n";

TEST_F(VelmirRun, AWrongArgumentCountPrintsTheUsageAndEndsWithStatus1) {
  std::string rules = dir.write("rules.ini", rule_file_with_apis("Foo=1;t\n"));
  // None, one and three arguments: the rule file is loadable, so only the count can cause the
  // failure.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {rules}, {rules, rules, rules}}) {
    program_result result = run(args);
    EXPECT_EQ(result.out, usage);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST_F(VelmirRun, ARuleFileThatDoesNotLoadIsNamedAsTyped) {
  dir.write("a.c", "Foo\n");
  // Only one of the seven sections that rule_file_with_apis writes, which is not enough to load.
  dir.write("partial.ini", "[APIS]\nFoo=1;t\n");
  struct Case {
    std::string rules;
    std::string out;
  } cases[] = {
      {"missing dir/../VELMIR.INI", "Error Loading VELMIR.INI. Tried missing dir/../VELMIR.INI.\r\n"},
      {"partial.ini", "Error Loading VELMIR.INI. Tried partial.ini.\r\n"},
      {".", "Error Loading VELMIR.INI. Tried ..\r\n"},
      // Endless: the loader stops at its bound instead of taking all memory.
      {"/dev/zero", "Error Loading VELMIR.INI. Tried /dev/zero.\r\n"},
  };
  for (const auto& c : cases) {
    program_result result = run({c.rules, "a.c"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST_F(VelmirRun, TooManyEntriesPrintTheLimitMessageFirst) {
  std::string lines;
  // N0 to N5000 are 5001 distinct names, one more than the limit in the message.
  for (int i = 0; i < 5001; ++i) lines += "N" + std::to_string(i) + "=1;t\n";
  program_result result = scan(lines, "N1\n");
  // / binds tighter than +, so the path is joined first. N1 stands in the source, yet no report
  // line is expected: the run ends before the scan.
  EXPECT_EQ(result.out, "Error.  Max Items for INI is 5000.\r\nError Loading VELMIR.INI. Tried " +
                            dir / "rules.ini" + ".\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(VelmirRun, ASourceThatCannotBeOpenedStillEndsWithStatus0) {
  std::string rules = dir.write("rules.ini", rule_file_with_apis("Foo=1;t\n"));
  // A missing file and a folder give the same two lines, and unlike a bad rule file they leave the
  // status at 0.
  for (const std::string& source : {dir / "absent.c", dir.path()}) {
    program_result result = run({rules, source});
    EXPECT_EQ(result.out, "File not found!\r\nError processing the file!\r\n");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(VelmirRun, ReportLinesCarryPathLineColumnAndMessage) {
  // Lines and columns count from 1: eleven line ends and four blanks put Foo at 12~5. An entry
  // without a third field gets Fix: Unknown.
  struct Case {
    std::string apis, source, out;
  } cases[] = {
      {"Foo=1;Bar;Baz\n", "\n\n\n\n\n\n\n\n\n\n\n    Foo();\n", "=a.c~12~5~Foo,Bar. Fix: Baz\r\n"},
      {"Foo\n", "x\n\nFoo", "=a.c~3~1~Foo,. Fix: Unknown\r\n"},
      {"Foo=1;Bar\n", "Foo Foo\n", "=a.c~1~1~Foo,Bar. Fix: Unknown\r\n=a.c~1~5~Foo,Bar. Fix: Unknown\r\n"},
      {"a ~=1;t~x;f\n", "a ~b\n", "=a.c~1~1~a ~,t~x. Fix: f\r\n"},
      {"x=1;t\n", "x", "=a.c~1~1~x,t. Fix: Unknown\r\n"},
      {"Foo=1;t\n", "Fo\ro \rFoo\n", "=a.c~1~1~Foo,t. Fix: Unknown\r\n=a.c~1~5~Foo,t. Fix: Unknown\r\n"},
      {"Foo=1;t\n", "Foo\x1a" "Foo\n", "=a.c~1~1~Foo,t. Fix: Unknown\r\n"},
      {"Foo=1;t\n", "x\0Foo\nFoo\n"s, "=a.c~2~1~Foo,t. Fix: Unknown\r\n"},
      {"Foo=1;t\n", "", ""},
  };
  // Bytes 13 take up no column, so Fo\ro \rFoo hits at 1 and 5. Byte 26 ends the source, while
  // byte 0 hides only the rest of its line. The split literal keeps the F out of the hex escape,
  // and the s suffix keeps what follows \0.
  for (const auto& c : cases) {
    program_result result = scan(c.apis, c.source);
    EXPECT_EQ(result.out, c.out) << c.apis << " / " << c.source;
    EXPECT_EQ(result.exit_status, 0);
  }
}

// The names are bytes to the scanner: reported as given, on Windows in the
// active code page.
TEST_F(VelmirRun, PathsWithBlanksAndNonAsciiLettersAreReportedAsGiven) {
  std::string rules = dir.write("règles v1/rules.ini", rule_file_with_apis("Foo=1;t\n"));
  dir.write("café src/über a.c", "x Foo\n");
  for (const std::string& source : {"café src/über a.c"s, dir / "café src/über a.c"}) {
    program_result result = run({rules, source});
    EXPECT_EQ(result.out, "=" + source + "~1~3~Foo,t. Fix: Unknown\r\n");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(VelmirRun, LongLinesKeepLineNumbersAndColumnsExact) {
  // Names across the old 399-byte boundary, on a line that once counted as several.
  std::string long_line = std::string(397, ' ') + "Foo" + std::string(5000, '.') + "Foo";
  // After 397 blanks the first Foo fills columns 398 to 400, and the second starts at 397 + 3 +
  // 5000 + 1 = 5401.
  program_result result = scan("Foo=1;t\n", long_line + "\nFoo\n");
  EXPECT_EQ(result.out,
            "=a.c~1~398~Foo,t. Fix: Unknown\r\n=a.c~1~5401~Foo,t. Fix: Unknown\r\n"
            "=a.c~2~1~Foo,t. Fix: Unknown\r\n");
}

TEST_F(VelmirRun, LineNumbersGoPast16Bits) {
  std::string source(70000, '\n');
  source += "Foo\n";
  // A 16-bit counter would wrap and report 70001 - 65536 = 4465.
  EXPECT_EQ(scan("Foo=1;t\n", source).out, "=a.c~70001~1~Foo,t. Fix: Unknown\r\n");
}

TEST_F(VelmirRun, EmptySectionsAndAnExistingSourcePrintNothing) {
  // The section headers are still written, so the rules load with nothing to find.
  program_result result = scan("", "anything at all\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(VelmirRun, AFailedWriteEndsWithStatus3AndOneLineOnStandardError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full";
#endif
  std::string rules = dir.write("rules.ini", rule_file_with_apis("Foo=1;t\n"));
  std::string source = dir.write("a.c", "Foo\n");
  // /dev/full opens normally but refuses writes with ENOSPC, so the source needs a hit to give the
  // program something to write.
  program_result result = run({rules, source}, "/dev/full");
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.err, "velmir: cannot write to standard output: No space left on device\r\n");
}

}  // namespace
}  // namespace velmir::test
