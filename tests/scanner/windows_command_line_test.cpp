// The command lines that start the scanner on Windows read back, through
// the system's own parser, as the arguments they were made of.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/windows_command_line.h"

namespace velmir::test {
namespace {

std::vector<std::wstring> read_back(const std::wstring& line) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> read;
  // An empty result matches no case, as each has at least a program name, so a failed parse fails
  // the test.
  if (arguments == nullptr) return read;
  for (int i = 0; i < count; ++i) read.emplace_back(arguments[i]);
  // The array and its strings are one block, freed once and only after the copies are made.
  LocalFree(arguments);
  return read;
}

TEST(WindowsCommandLine, EveryArgumentReadsBackUnchanged) {
  // The parser reads the first word by simpler rules, without backslash escapes, so the quotes to
  // be escaped stand in later arguments.
  const std::vector<std::wstring> cases[] = {
      {L"C:\\velmir\\velmir.exe", L"rules.ini", L"a.c"},
      {L"C:\\Program Files\\velmir\\velmir.exe", L"my rules.ini", L"dir with spaces\\a.c"},
      {L"velmir.exe", L"", L"\t", L"a\nb"},
      {L"velmir.exe", L"say \"hi\"", L"\"", L"\"\""},
      {L"velmir.exe", L"C:\\folder\\", L"C:\\folder with space\\", L"a\\\\b", L"\\\\server\\share"},
      {L"velmir.exe", L"back\\\"quote", L"back\\\\\"quotes", L"end\\\\"},
      {L"velmir.exe", L"caf\u00e9 \u00fcber.c", L"\u65e5\u672c.c"},
  };
  for (const auto& arguments : cases) {
    const std::wstring line = command_line_of(arguments);
    // Narrowed for the failure message only; the comparison is on the wide strings.
    EXPECT_EQ(read_back(line), arguments) << std::string(line.begin(), line.end());
  }
}

}  // namespace
}  // namespace velmir::test
