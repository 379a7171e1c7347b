// Stands in for git.exe on PATH in the tests of the host's start of git: it
// answers the four questions the walk asks of a work tree, and fails loudly
// when it is not started as the host starts git (in the work tree, with
// the repository's file-system monitor off). FAKE_GIT_TOP names the
// work tree; FAKE_GIT_FAIL makes every answer git's failure.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

int fail(const char* why) {
  std::fprintf(stderr, "fatal: %s\n", why);
  return 128;
}

void put(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

}  // namespace

int main() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments(words + 1, words + count);
  if (!variable(L"FAKE_GIT_FAIL").empty()) return fail("the repository is broken");
  if (!variable(L"GIT_DIR").empty()) return fail("GIT_DIR was handed on");
  if (variable(L"LC_ALL") != L"C") return fail("LC_ALL is not C");
  if (arguments.size() < 5 || arguments[0] != L"-C" || arguments[1] != variable(L"FAKE_GIT_TOP"))
    return fail("not started with -C and the work tree");
  if (arguments[2] != L"-c" || arguments[3] != L"core.fsmonitor=false")
    return fail("started with the repository's file-system monitor");
  const std::vector<std::wstring> question(arguments.begin() + 4, arguments.end());
  using words_list = std::vector<std::wstring>;
  if (question == words_list{L"rev-parse", L"--show-toplevel"}) {
    const std::wstring& top = arguments[1];
    const int size = static_cast<int>(top.size());
    std::string bytes(WideCharToMultiByte(CP_UTF8, 0, top.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, top.data(), size, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    put(bytes + "\n");
  } else if (question == words_list{L"ls-files", L"--cached", L"-z"}) {
    put(std::string_view("a.c\0sub/b.c\0", 12));
  } else if (question == words_list{L"ls-files", L"--others", L"--exclude-standard", L"-z"}) {
    put(std::string_view("new.c\0", 6));
  } else if (question == words_list{L"check-ignore", L"-q", L"--", L"."}) {
    return 1;
  } else {
    return fail("an unexpected question");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
