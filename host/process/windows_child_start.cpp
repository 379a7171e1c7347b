/*
 * Starts one child with CreateProcessW, limiting inheritance to the three standard handles by an
 * attribute list. The list is built first, used for the one start and deleted on each path once
 * initialized; the process handle goes to the caller.
 */
#include "host/process/windows_child_start.h"

#include <array>
#include <memory>

#include "host/platform/windows_command_line.h"
#include "host/platform/windows_text.h"

namespace velmir::host {

started_child start_child(child_start start) {
  // Reads the thread's last error, so it must be called before any other Windows call can replace
  // it.
  const auto failed = [](bool preparing) {
    started_child failure;
    failure.error = platform::last_windows_error();
    failure.preparing = preparing;
    return failure;
  };
  // This call with no list is expected to fail; it only stores the needed size.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  const auto list_bytes = std::make_unique<std::byte[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return failed(true);
  // The list keeps a pointer to this array, not a copy, so the array must outlive the list.
  std::array<HANDLE, 3> handles{start.input, start.output, start.errors};
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(), sizeof handles,
                                   nullptr, nullptr)) {
    const started_child why = failed(true);
    ::DeleteProcThreadAttributeList(list);
    return why;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = start.input;
  startup.StartupInfo.hStdOutput = start.output;
  startup.StartupInfo.hStdError = start.errors;
  startup.lpAttributeList = list;
  // Kept in a local, since CreateProcessW may write to the command line it is given.
  std::wstring command_line = platform::command_line_of(start.arguments);
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  if (start.environment) flags |= CREATE_UNICODE_ENVIRONMENT;
  if (start.without_window) flags |= CREATE_NO_WINDOW;
  PROCESS_INFORMATION started{};
  const BOOL ok = ::CreateProcessW(start.program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                   start.environment ? start.environment->data() : nullptr, nullptr,
                                   &startup.StartupInfo, &started);
  // Taken before the list is deleted, which could change the last error.
  const started_child why = ok ? started_child{} : failed(false);
  ::DeleteProcThreadAttributeList(list);
  if (!ok) return why;
  ::CloseHandle(started.hThread);
  return {started.hProcess, started.dwProcessId, {}, false};
}

}  // namespace velmir::host
