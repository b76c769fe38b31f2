#include "platform/ProcessPriority.h"

#include "platform/win32/WindowsApi.h"

#include <atomic>

namespace platform {

namespace {

// ERROR_PROCESS_MODE_ALREADY_BACKGROUND, which mingw-w64's headers lack.
constexpr DWORD kErrorAlreadyBackground = 402;

std::atomic<bool> entered{false};

}  // namespace

bool InBackgroundMode() { return entered.load(); }

TBackgroundMode EnterBackgroundMode() {
  entered = true;
  const HANDLE self = ::GetCurrentProcess();
  if (::SetPriorityClass(self, PROCESS_MODE_BACKGROUND_BEGIN) || ::GetLastError() == kErrorAlreadyBackground)
    return {.Processor = true, .Disk = true};
  // Wine knows no background mode: the idle class at least keeps the
  // processor for others.
  return {.Processor = ::SetPriorityClass(self, IDLE_PRIORITY_CLASS) != 0, .Disk = false};
}

}  // namespace platform
