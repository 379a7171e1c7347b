// Runs of built programs on Windows, as program_run.h does them on POSIX
// systems: own folder, environment and standard streams, ended at a
// deadline. Started with CreateProcessW, never through cmd.exe. A relative
// program path names a program beside this test program: the build puts
// every deliverable side by side.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/windows_command_line.h"

namespace velmir::test {

struct program_result {
  int exit_status = -1;
  bool timed_out = false;  // killed at its deadline
  std::string out, err;
};

struct run_options {
  std::string folder{};            // where it runs; empty: this process's folder
  std::vector<std::string> env{};  // NAME=VALUE, each in place of NAME in this process's environment
  std::string stdin_path = "NUL";
  std::string stdout_path{};       // standard output goes there, not read back; empty: captured
  std::string capture_folder{};    // holds the files "stdout" and "stderr"; empty: one of the run's own
  std::chrono::seconds deadline{60};
};

// Narrow strings here are in the active code page, as the C runtime and
// std::filesystem give them.
inline std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(), size);
  return converted;
}

inline std::wstring folder_of_this_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("cannot find this program's own path");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(2 * path.size());
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

inline std::wstring program_path(const std::string& program) {
  const bool absolute = program.size() > 2 && program[1] == ':';
  return absolute ? wide(program) : folder_of_this_program() + wide(program);
}

class running_program {
 public:
  explicit running_program(std::vector<std::string> argv, run_options options = {})
      : options_(std::move(options)), program_(argv.at(0)) {
    if (options_.capture_folder.empty()) options_.capture_folder = own_captures_.emplace().path();
    const std::string out_path = options_.stdout_path.empty() ? stdout_capture() : options_.stdout_path;
    const owned_handle in = inheritable(options_.stdin_path, GENERIC_READ, OPEN_EXISTING);
    const owned_handle out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    const owned_handle err = inheritable(stderr_capture(), GENERIC_WRITE, CREATE_ALWAYS);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    std::vector<std::wstring> arguments;
    for (const std::string& argument : argv) arguments.push_back(wide(argument));
    arguments[0] = program_path(program_);
    std::wstring command_line = command_line_of(arguments);
    std::wstring environment = environment_with(options_.env);
    const std::wstring folder = wide(options_.folder);
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(arguments[0].c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                   folder.empty() ? nullptr : folder.c_str(), &startup, &started);
    const DWORD error = GetLastError();
    if (!ok) throw std::runtime_error("cannot start " + program_ + ": error " + std::to_string(error));
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    give_up_ = std::chrono::steady_clock::now() + options_.deadline;
  }
  ~running_program() {
    if (process_ == nullptr) return;
    if (!finished_) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
    }
    CloseHandle(process_);
  }
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;

  program_result finish() {
    program_result result;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up_ - std::chrono::steady_clock::now());
    if (WaitForSingleObject(process_, static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0) {
      result.timed_out = true;
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
      ADD_FAILURE() << program_ << " ran past its deadline of " << options_.deadline.count() << " s and was killed";
    }
    finished_ = true;
    DWORD status = 0;
    if (!result.timed_out && GetExitCodeProcess(process_, &status)) result.exit_status = static_cast<int>(status);
    if (options_.stdout_path.empty()) result.out = read_file(stdout_capture());
    result.err = read_file(stderr_capture());
    return result;
  }

 private:
  // Closed here once the child holds its own copy, or when the start failed.
  using owned_handle = std::unique_ptr<void, decltype(&CloseHandle)>;

  std::string stdout_capture() const { return options_.capture_folder + "/stdout"; }
  std::string stderr_capture() const { return options_.capture_folder + "/stderr"; }

  static owned_handle inheritable(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return owned_handle(handle, &CloseHandle);
  }

  // This process's environment with each of settings in place of the
  // variable of its name, as CreateProcessW takes it: NUL after each
  // variable, one more at the end.
  static std::wstring environment_with(const std::vector<std::string>& settings) {
    std::vector<std::wstring> wide_settings;
    for (const std::string& setting : settings) wide_settings.push_back(wide(setting));
    const auto name_of = [](std::wstring_view variable) { return variable.substr(0, variable.find(L'=', 1) + 1); };
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* variable = inherited; *variable != L'\0'; variable += wcslen(variable) + 1) {
      const std::wstring_view name = name_of(variable);
      bool replaced = false;
      for (const std::wstring& setting : wide_settings) replaced |= name_of(setting) == name;
      if (!replaced) block.append(variable).push_back(L'\0');
    }
    FreeEnvironmentStringsW(inherited);
    for (const std::wstring& setting : wide_settings) block.append(setting).push_back(L'\0');
    block.push_back(L'\0');
    return block;
  }

  run_options options_;
  std::string program_;
  std::optional<scratch_dir> own_captures_;
  HANDLE process_ = nullptr;
  bool finished_ = false;
  std::chrono::steady_clock::time_point give_up_;
};

inline program_result run_program(std::vector<std::string> argv, const run_options& options = {}) {
  return running_program(std::move(argv), options).finish();
}

}  // namespace velmir::test
