// Background mode on Windows: the process background mode, or where the
// system refuses it (Wine 8 knows no such mode and fails the call with
// ERROR_INVALID_PARAMETER) the idle priority class. Windows does not report
// the mode through GetPriorityClass, which stays at the class the process
// had; asking for the mode a second time does, with
// ERROR_PROCESS_MODE_ALREADY_BACKGROUND. The test restores the normal
// priority, so it may run in the test process itself.

#include "platform/ProcessPriority.h"

#include "platform/win32/WindowsApi.h"

#include <gtest/gtest.h>

namespace {

// ERROR_PROCESS_MODE_ALREADY_BACKGROUND, which mingw-w64's headers lack.
constexpr DWORD kErrorAlreadyBackground = 402;

struct NormalPriorityAfterwards {
  ~NormalPriorityAfterwards() {
    ::SetPriorityClass(::GetCurrentProcess(), PROCESS_MODE_BACKGROUND_END);
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  }
};

TEST(BackgroundMode, EntersTheBackgroundModeOrAtLeastTheIdleClass) {
  const HANDLE self = ::GetCurrentProcess();
  ASSERT_EQ(::GetPriorityClass(self), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  const NormalPriorityAfterwards restore;

  const platform::TBackgroundMode mode = platform::EnterBackgroundMode();
  EXPECT_TRUE(mode.Processor);
  if (mode.Disk) {
    EXPECT_FALSE(::SetPriorityClass(self, PROCESS_MODE_BACKGROUND_BEGIN));
    EXPECT_EQ(::GetLastError(), kErrorAlreadyBackground);
  } else {
    EXPECT_EQ(::GetPriorityClass(self), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
  }
}

}  // namespace
