#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "host/services/filter_library.h"
#include "host/platform/file_access.h"
#include "host/platform/windows_command_line.h"
#include "host/platform/windows_owner_only.h"
#include "host/platform/windows_text.h"
#include "host/process/private_dir.h"
#include "host/print/sarif_uri.h"
#include "host/walk/source_walk.h"
#include "support/host_line_cases.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"
#include "support/windows_program_run.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The host's strings are UTF-8; the test's own, of scratch_dir, are in the
// active code page, which for its ASCII names is the same.
void write_utf8_named(const std::string& path, std::string_view bytes) {
  const std::u8string name(path.begin(), path.end());
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::ofstream file(std::filesystem::path(name), std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

TEST(WindowsWalk, GivesTextFilesInTheByteWiseOrderOfLinuxWithItsSkips) {
  const scratch_dir dir;
  const std::string top = dir.path() + "\\tree";
  for (const char* name : {"a.c", "a-b.c", "a\\z.c", "a0.c", "B.c", "caf\xc3\xa9\\x.c", "rules.ini", ".hidden.c",
                           ".hidden\\y.c"})
    write_utf8_named(top + "\\" + name, "int x;\n");
  write_utf8_named(top + "\\binary.c", std::string("MZ\0\0", 4));

  const walked_sources walked = walk_sources({top}, files_left_out_of_walks({top + "/rules.ini"}));
  // As on Linux: '-' < '.' < '/' < '0', upper case first; "\\" sorts as "/"
  // would, before "a0.c" and not after it.
  const std::vector<std::string> expected = {top + "\\B.c",  top + "\\a-b.c", top + "\\a.c",
                                             top + "\\a\\z.c", top + "\\a0.c",  top + "\\caf\xc3\xa9\\x.c"};
  EXPECT_EQ(walked.files, expected);
  EXPECT_TRUE(walked.errors.empty());
}

// Enough folders for the walk to read them on several threads.
TEST(WindowsWalk, SeveralThreadsGiveWhatOneGives) {
  const scratch_dir dir;
  const std::string top = dir.path() + "\\tree";
  std::vector<std::string> expected;
  for (int index = 10; index < 50; ++index)
    for (const char* name : {"a-b.c", "a.c", "a\\z.c", "a0.c"}) {
      expected.push_back(top + "\\d" + std::to_string(index) + "\\" + name);
      write_utf8_named(expected.back(), "int x;\n");
    }
  for (const int threads : {1, 8}) {
    const walked_sources walked = walk_sources({top}, {}, threads);
    EXPECT_EQ(walked.files, expected) << threads << " threads";
    EXPECT_TRUE(walked.errors.empty());
  }
}

TEST(WindowsPaths, AParentFolderEndsAtTheRoot) {
  const struct {
    std::string path;
    std::optional<std::string> parent;
  } cases[] = {
      {"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:\\"}, {"C:\\", std::nullopt}, {"C:/a/b", "C:/a"}, {"\\a", "\\"},
  };
  for (const auto& test : cases) EXPECT_EQ(platform::parent_folder(test.path), test.parent) << test.path;
}

// A SARIF log names Windows paths as file URIs do: "/" between names, the
// drive's ":" kept, relative to the work tree's top where they lie in it.
TEST(WindowsPaths, SarifUrisHaveSlashesAndTheDriveLetter) {
  const uri_base base{"C:\\work\\tree", "C:/work/tree"};
  const struct {
    std::string shown;
    std::string uri;
    bool under_root;
  } cases[] = {
      {"src\\a b.c", "src/a%20b.c", true},
      {"src/x\\..\\c.c", "src/c.c", true},
      {"C:\\work\\tree\\d.c", "d.c", true},
      {"D:\\other\\caf\xc3\xa9.c", "file:///D:/other/caf%C3%A9.c", false},
      {"..\\e.c", "file:///C:/work/e.c", false},
  };
  for (const auto& test : cases) {
    const artifact_uri uri = sarif_uri(test.shown, base);
    EXPECT_EQ(uri.uri, test.uri) << test.shown;
    EXPECT_EQ(uri.under_root, test.under_root) << test.shown;
  }
  EXPECT_EQ(path_to_read("src\\a.c", base), "C:\\work\\tree\\src\\a.c");
  EXPECT_EQ(path_to_read("D:\\a.c", base), "D:\\a.c");
}

// What CommandLineToArgvW reads back is what the host meant to pass, for
// the arguments whose quoting is easy to get wrong.
TEST(WindowsCommandLine, ReadsBackAsTheArgumentsGiven) {
  const std::vector<std::wstring> arguments = {
      L"C:\\Program Files\\velmir.exe", L"", L"a b", L"a\"b", L"a\\\"b", L"ends\\", L"ends in space\\",
      L"C:\\x\\y", L"\\\\server\\share", L"tab\there", L"caf\u00e9"};
  int count = 0;
  wchar_t** read = ::CommandLineToArgvW(platform::command_line_of(arguments).c_str(), &count);
  ASSERT_NE(read, nullptr);
  const std::vector<std::wstring> read_back(read, read + count);
  ::LocalFree(read);
  EXPECT_EQ(read_back, arguments);
}

std::wstring folder_of_this_program() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring program(path, length);
  return program.substr(0, program.find_last_of(L"\\/") + 1);
}

// wine keeps no access list of its own on a Unix file system, so the list
// is checked as the host hands it to CreateDirectoryW.
TEST(WindowsPrivateDir, IsMadeForTheCurrentUserAlone) {
  std::error_code error;
  const std::unique_ptr<platform::owner_only_access> access = platform::owner_only_access::make(error);
  ASSERT_NE(access, nullptr) << error.message();
  PSECURITY_DESCRIPTOR descriptor = access->attributes()->lpSecurityDescriptor;
  EXPECT_FALSE(access->attributes()->bInheritHandle);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  // Nothing inherited from the temporary folder, and one entry: the user's,
  // inherited by all inside.
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(::GetAce(acl, 0, &entry));
  const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  alignas(TOKEN_USER) std::byte user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, size, &size));
  ::CloseHandle(token);
  EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
}

TEST(WindowsPrivateDir, LiesInTheTemporaryFolderAndIsRemovedWithAllItHolds) {
  result<std::unique_ptr<private_dir>> made = private_dir::make();
  ASSERT_TRUE(made.ok()) << made.error().message();
  private_dir& directory = *made.value();
  wchar_t temporary[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
  EXPECT_EQ(directory.path().rfind(platform::utf8(std::wstring(temporary, length)), 0), 0u) << directory.path();
  write_utf8_named(directory.drive_c() + "\\capture", "bytes");
  write_utf8_named(directory.captures() + "\\caf\xc3\xa9", "bytes");
  EXPECT_FALSE(directory.remove());
  EXPECT_EQ(::GetFileAttributesW(platform::wide(directory.path()).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The system's usual search would find the DLL beside this program; the
// host's loads exactly the path it names, from the current folder when it
// names no folder.
TEST(WindowsFilterLibrary, LoadsTheNamedFileAloneNeverOneFoundBySearching) {
  const std::string beside = platform::utf8(folder_of_this_program()) + "velmirdl.dll";
  EXPECT_TRUE(filter_library::load(beside).ok());

  const scratch_dir dir;
  const std::string not_a_library = dir.write("velmirdl.dll", "not a library");
  wchar_t previous[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(::SetCurrentDirectoryW(platform::wide(dir.path() + "\\").c_str()));
  const result<std::unique_ptr<filter_library>> named_alone = filter_library::load("velmirdl.dll");
  ::DeleteFileW(platform::wide(not_a_library).c_str());
  const result<std::unique_ptr<filter_library>> absent = filter_library::load("velmirdl.dll");
  ::SetCurrentDirectoryW(previous);
  ASSERT_FALSE(named_alone.ok());
  EXPECT_EQ(named_alone.error().message().rfind("cannot load the filter library velmirdl.dll: ", 0), 0u);
  EXPECT_FALSE(absent.ok());
}

// A baseline written by one run holds back the same hits in the next, and
// is replaced, not added to, by a run that writes it again.
TEST(WindowsHost, WritesABaselineThatTheNextRunReads) {
  const scratch_dir dir;
  const std::string rules = dir.write("rules.ini", test::rule_file_with_apis("gets(=1;reads without a bound;FIX\n"));
  dir.write("tree/a.c", "gets(line);\n");
  const std::string baseline = dir / "caf\xc3\xa9 base.txt";
  const auto host = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{"velmir-host.exe"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {rules, dir / "tree"});
    return test::run_program(arguments);
  };
  const test::program_result first = host({"--write-baseline", baseline});
  EXPECT_EQ(first.exit_status, 0) << first.err;
  const test::program_result again = host({"--write-baseline", baseline});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  const test::program_result gated = host({"--baseline", baseline});
  EXPECT_EQ(gated.exit_status, 0) << gated.err;
  EXPECT_EQ(gated.out, "");
  const test::program_result ungated = host({});
  EXPECT_EQ(ungated.exit_status, 1) << ungated.err;
  EXPECT_NE(ungated.out.find("a.c:1:1: "), std::string::npos) << ungated.out;
}

// The Linux host's report of each, checked by its own tests: a reread of
// the file for its markers must find the lines the scan found.
TEST(WindowsHost, LineEndsAndMarkersGiveTheLinuxHostsReport) {
  const scratch_dir dir;
  dir.write("rules.ini", test::host_line_rules);
  for (const test::host_line_case& line_case : test::host_line_cases()) {
    dir.write("m.c", line_case.source);
    const test::program_result result = test::run_program({"velmir-host.exe", "rules.ini", "m.c"}, {.folder = dir.path()});
    EXPECT_EQ(result.out, line_case.out) << line_case.name;
    EXPECT_EQ(result.err, "") << line_case.name;
    EXPECT_EQ(result.exit_status, line_case.exit_status) << line_case.name;
  }
}

// The filter on several threads, each instance loaded from a copy that
// Windows keeps until it is unloaded: the output of one instance, and the
// private directory gone at the end, copies and all.
TEST(WindowsHost, FilterInstancesOnSeveralThreadsGiveWhatOneGives) {
  const scratch_dir dir;
  dir.write("rules.ini", test::rule_file_with_apis("gets(=1;reads without a bound;FIX\n"));
  for (int file = 0; file < 24; ++file) dir.write("tree/f" + std::to_string(file) + ".c", "x;\ngets(line);\n");
  std::filesystem::create_directories(dir / "temp");
  const auto host = [&](const char* instances) {
    return test::run_program({"velmir-host.exe", "--jobs", "4", "--filter-instances", instances, "rules.ini", "tree"},
                             {.folder = dir.path(), .env = {"TMP=" + (dir / "temp"), "TEMP=" + (dir / "temp")}});
  };
  const test::program_result one = host("1");
  EXPECT_EQ(one.exit_status, 1) << one.err;
  const test::program_result many = host("4");
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(many.exit_status, one.exit_status);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "temp")) << "the private directory was left behind";
}

// Each --output file, written under a temporary name and renamed over the
// one of the run before, holds what a run of its own form gives.
TEST(WindowsHost, OutputFilesHoldWhatTheirOwnFormsGive) {
  const scratch_dir dir;
  const std::string rules = dir.write("rules.ini", test::rule_file_with_apis("gets(=1;reads <without> a bound;FIX\n"));
  dir.write("tree/sub/a.c", "gets(line);\n");
  const auto host = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{"velmir-host.exe"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {rules, dir / "tree"});
    return test::run_program(arguments);
  };
  const std::string junit = dir / "junit report.xml";
  const std::string checkstyle = dir / "cs.xml";
  for (int run = 0; run < 2; ++run) {
    const test::program_result both = host({"--output", "junit:" + junit, "--output", "checkstyle:" + checkstyle});
    EXPECT_EQ(both.exit_status, 1) << both.err;
    EXPECT_EQ(test::read_file(junit), host({"--format", "junit"}).out) << run;
    EXPECT_EQ(test::read_file(checkstyle), host({"--format", "checkstyle"}).out) << run;
  }
  EXPECT_NE(test::read_file(checkstyle).find("reads &lt;without&gt; a bound"), std::string::npos);
  const auto entries = std::filesystem::directory_iterator(std::filesystem::path(dir.path()));
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 4) << "a temporary file is left";
}

}  // namespace
}  // namespace velmir::test
