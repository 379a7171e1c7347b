#include "host/git/git_command.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <memory>
#include <optional>
#include <thread>

#include "host/git/git_settings.h"
#include "host/process/interrupt_guard.h"
#include "host/platform/windows_command_line.h"
#include "host/platform/windows_text.h"

namespace velmir::host {
namespace {

// Enough of standard error for git's message; the rest is read and dropped.
constexpr std::size_t error_text_kept = 4096;

struct handle_closer {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// Only a folder named from a drive's root or a share: a relative one would
// count from the current folder.
bool is_absolute(std::wstring_view folder) {
  const auto separator = [](wchar_t letter) { return letter == L'\\' || letter == L'/'; };
  return (folder.size() >= 3 && folder[1] == L':' && separator(folder[2])) ||
         (folder.size() >= 2 && separator(folder[0]) && separator(folder[1]));
}

// git.exe in a folder of PATH, in order; never in the current folder, which
// belongs to the files being checked.
std::optional<std::wstring> git_on_path() {
  const DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring path(length, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), length));
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(L';', start), path.size());
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (!is_absolute(folder)) continue;
    const bool ends_in_separator = folder.back() == L'\\' || folder.back() == L'/';
    const std::wstring candidate = folder + (ends_in_separator ? L"git.exe" : L"\\git.exe");
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return candidate;
  }
  return std::nullopt;
}

// Names of variables are told apart without regard to case on Windows.
bool same_name(std::wstring_view left, std::wstring_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

// The names and settings of host/git_settings.h, which are ASCII, widened.
template <std::size_t count>
std::array<std::wstring, count> widened(const std::array<std::string_view, count>& texts) {
  std::array<std::wstring, count> wide_texts;
  for (std::size_t i = 0; i < count; ++i) wide_texts[i] = std::wstring(texts[i].begin(), texts[i].end());
  return wide_texts;
}

// This process's environment without the repository's variables, with
// git's settings, as the block that CreateProcessW takes: NUL after each
// variable, one more at the end.
std::wstring environment_for_git() {
  const auto repository_variables = widened(git_repository_variables);
  const auto settings = widened(git_environment_settings);
  const auto name_of = [](std::wstring_view variable) { return variable.substr(0, variable.find(L'=', 1)); };
  std::wstring block;
  wchar_t* inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* variable = inherited; variable != nullptr && *variable != L'\0';
       variable += wcslen(variable) + 1) {
    const std::wstring_view name = name_of(variable);
    const auto named = [name, &name_of](std::wstring_view other) { return same_name(name_of(other), name); };
    if (std::none_of(repository_variables.begin(), repository_variables.end(), named) &&
        std::none_of(settings.begin(), settings.end(), named))
      block.append(variable).push_back(L'\0');
  }
  if (inherited != nullptr) ::FreeEnvironmentStringsW(inherited);
  for (const std::wstring& setting : settings) block.append(setting).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A pipe whose write end the child inherits.
struct child_pipe {
  owned_handle read;
  owned_handle write;
};

std::optional<child_pipe> make_pipe() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherited, 0)) return std::nullopt;
  child_pipe made{owned_handle(read), owned_handle(write)};
  if (!::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) return std::nullopt;
  return made;
}

host_error windows_error(const std::string& what) {
  return host_error(what + ": " + platform::last_windows_error().message());
}

// Starts git with exactly the three handles as its standard streams, and
// no other handle of the host's: a second git started meanwhile on another
// thread must not hold this one's pipes open.
result<owned_handle> start(const std::wstring& program, std::wstring command_line, std::wstring environment,
                           HANDLE input, HANDLE output, HANDLE errors) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  const auto list_bytes = std::make_unique<std::byte[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return windows_error("cannot prepare the start of git");
  std::array<HANDLE, 3> handles{input, output, errors};
  const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                                  sizeof handles, nullptr, nullptr);
  if (!listed) {
    const host_error why = windows_error("cannot prepare the start of git");
    ::DeleteProcThreadAttributeList(list);
    return why;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = errors;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started{};
  const BOOL ok = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                                   environment.data(), nullptr, &startup.StartupInfo, &started);
  const host_status why = ok ? host_status() : windows_error("cannot start git");
  ::DeleteProcThreadAttributeList(list);
  if (why) return *why;
  ::CloseHandle(started.hThread);
  return owned_handle(started.hProcess);
}

// All that git said, hints and all, without bytes 13 and the last line end.
std::string words_of(std::string text) {
  std::erase(text, '\r');
  const std::size_t end = text.find_last_not_of('\n');
  return end == std::string::npos ? std::string() : ": " + text.substr(0, end + 1);
}

}  // namespace

bool git_run::exited_with(int status) const { return !not_installed && wait_status == status; }

host_error git_run::failure() const {
  if (not_installed) return host_error(command + ": git is not installed");
  return host_error(command + ": git ended with status " + std::to_string(static_cast<unsigned>(wait_status)) +
                    words_of(error_text));
}

result<git_run> run_git(const std::string& folder, const std::vector<std::string>& arguments,
                        const git_output_taker& take_output, const std::vector<std::string>& settings) {
  git_run run;
  run.command = "git " + arguments.front() + " in " + folder;
  const std::optional<std::wstring> git = git_on_path();
  if (!git) {
    run.not_installed = true;
    return run;
  }
  std::vector<std::wstring> words{*git, L"-C", platform::wide(folder)};
  for (const std::string_view option : git_leading_options) words.push_back(platform::wide(std::string(option)));
  for (const std::string& setting : settings) {
    words.push_back(L"-c");
    words.push_back(platform::wide(setting));
  }
  for (const std::string& argument : arguments) words.push_back(platform::wide(argument));

  std::optional<child_pipe> output = make_pipe();
  std::optional<child_pipe> errors = make_pipe();
  if (!output || !errors) return windows_error("cannot make a pipe for git");
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const owned_handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                         OPEN_EXISTING, 0, nullptr));
  if (input.get() == INVALID_HANDLE_VALUE) return windows_error("cannot open NUL for git");
  result<owned_handle> process = [&] {
    auto lock = interrupt_guard::hold();
    return start(*git, platform::command_line_of(words), environment_for_git(), input.get(), output->write.get(),
                 errors->write.get());
  }();
  if (!process.ok()) return process.error();
  output->write.reset();
  errors->write.reset();

  // Standard error on a thread of its own, so that neither pipe can fill up
  // and stall git while the other is read.
  std::thread error_reader([&run, &errors] {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(errors->read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
      if (run.error_text.size() < error_text_kept)
        run.error_text.append(buffer, std::min<std::size_t>(got, error_text_kept - run.error_text.size()));
  });
  host_status read_problem;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(output->read.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      if (::GetLastError() != ERROR_BROKEN_PIPE) read_problem = windows_error("cannot read git's output");
      break;
    }
    if (got == 0) continue;
    if ((read_problem = take_output(std::string_view(buffer.data(), got)))) break;
  }
  // A reader that stopped early leaves git to end on a closed pipe.
  output->read.reset();
  DWORD status = 0;
  const bool waited = ::WaitForSingleObject(process.value().get(), INFINITE) == WAIT_OBJECT_0 &&
                      ::GetExitCodeProcess(process.value().get(), &status);
  error_reader.join();
  if (read_problem) return *read_problem;
  if (!waited) return windows_error("cannot wait for git");
  run.wait_status = static_cast<int>(status);
  return run;
}

}  // namespace velmir::host
