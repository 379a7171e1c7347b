#include "host/road/rule_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_error_printing.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// Any scanner is judged by what it says on an empty source: only its load
// error stops the run, in its own words, and a scanner that cannot be run
// stops it too.
TEST(RuleCheck, OnlyTheScannersLoadErrorOrAScannerThatFailsStopsTheRun) {
  scratch_dir dir;
  const auto script = [&](const std::string& name, const std::string& body) {
    write_file(dir / name, "#!/bin/sh\n" + body);
    ::chmod((dir / name).c_str(), 0755);
    return dir / name;
  };
  const std::string failed_check = "the scanner's check of the rule file (a run on /dev/null) failed: ";
  const struct {
    std::string scanner;
    std::vector<std::string> messages;
  } cases[] = {
      {FAKE_SCANNER, {}},
      {script("speaks", "printf 'File not found!\\r\\nError processing the file!\\r\\n'\n"), {}},
      {script("cannot-load",
              "printf '\\r\\nError.  Max Items for INI is 5000.\\r\\n'\n"
              "printf 'Error Loading VELMIR.INI. Tried %s.\\r\\n' \"$1\"\nexit 1\n"),
       {"Error.  Max Items for INI is 5000.", "Error Loading VELMIR.INI. Tried my rules.ini.",
        "cannot open the rule file my rules.ini: No such file or directory"}},
      {script("fails", "exit 4\n"), {failed_check + "the scanner ended with status 4"}},
      {dir / "missing", {"cannot start the scanner " + dir / "missing" + ": No such file or directory"}},
  };
  for (const auto& tried : cases)
    EXPECT_EQ(messages_of(check_rule_file(tried.scanner, "my rules.ini")), tried.messages) << tried.scanner;
}

}  // namespace
}  // namespace velmir::test
