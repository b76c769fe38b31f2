#include "platform/OpenDocument.h"

#include <cstdint>

#include "platform/SystemError.h"
#include "platform/WideText.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

namespace {

// ShellExecuteW, found in shell32 when first asked for: the shell is a
// library of the desktop, which the platform layer's other users (the
// command line, a service's run) neither import nor load.
using TShellExecute = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                         int);

// The shell's own failures below 32 (shellapi.h), which are no system
// error codes.
constexpr int kShellNoAssociation = 31;          // SE_ERR_NOASSOC
constexpr int kShellAssociationIncomplete = 27;  // SE_ERR_ASSOCINCOMPLETE
constexpr int kShellOutOfMemory = 8;             // SE_ERR_OOM

TShellExecute ShellExecuteFunction() {
  static const TShellExecute function = [] {
    const HMODULE shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shell == nullptr ? nullptr
                            : reinterpret_cast<TShellExecute>(
                                  reinterpret_cast<void*>(::GetProcAddress(shell, "ShellExecuteW")));
  }();
  return function;
}

}  // namespace

std::u16string OpenDocument(const std::u16string& path) {
  const TShellExecute shellExecute = ShellExecuteFunction();
  if (shellExecute == nullptr)
    return u"the shell cannot be loaded (" + SysErrorMessage(platform::GetLastError()) + u")";
  // The shell's default for the file's kind, as a double click in Explorer;
  // the program it starts runs on alone.
  const auto result = reinterpret_cast<std::intptr_t>(
      shellExecute(nullptr, L"open", Wide(path), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  // Values up to 32 are the failure: the system's error codes where there
  // is one.
  int code = static_cast<int>(result);
  if (code == kShellNoAssociation || code == kShellAssociationIncomplete) code = ERROR_NO_ASSOCIATION;
  if (code == 0 || code == kShellOutOfMemory) code = ERROR_NOT_ENOUGH_MEMORY;
  return u"the shell cannot open it (" + SysErrorMessage(code) + u")";
}

}  // namespace platform
