// Background mode lowers the whole process, every thread of it, and says so.
// On POSIX nice and the I/O class of each thread, checked in a forked child
// (the lowered values cannot be raised again without privileges). On Windows
// the process background mode, or where the system refuses it (Wine 8 knows
// no such mode and fails the call with ERROR_INVALID_PARAMETER) the idle
// priority class; Windows does not report the mode through GetPriorityClass,
// but asking for it a second time fails with
// ERROR_PROCESS_MODE_ALREADY_BACKGROUND. There the test restores the normal
// priority afterwards and may run in the test process itself.

#include "platform/ProcessPriority.h"

#ifdef _WIN32
#include "platform/win32/WindowsApi.h"
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include "platform/posix/IoPriority.h"
#endif

#include <functional>

#include <gtest/gtest.h>

#include "tests/platform/TempFolder.h"

namespace {

enum : int {
  kNotReported = 1,
  kCallerNotLowered = 2,
  kEarlierThreadNotLowered = 4,
  kLaterThreadNotLowered = 8,
  kNotRemembered = 16,
  kAlreadyInBackground = 32,
};

#ifdef _WIN32

// ERROR_PROCESS_MODE_ALREADY_BACKGROUND, which mingw-w64's headers lack.
constexpr DWORD kErrorAlreadyBackground = 402;

struct NormalPriorityAfterwards {
  ~NormalPriorityAfterwards() {
    ::SetPriorityClass(::GetCurrentProcess(), PROCESS_MODE_BACKGROUND_END);
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  }
};

// The process's own view: the mode (which cannot be entered twice) where the
// disk was lowered, else the idle class.
bool ProcessLowered(bool disk) {
  const HANDLE self = ::GetCurrentProcess();
  if (disk)
    return !::SetPriorityClass(self, PROCESS_MODE_BACKGROUND_BEGIN) &&
           ::GetLastError() == kErrorAlreadyBackground;
  return ::GetPriorityClass(self) == IDLE_PRIORITY_CLASS;
}

int Isolated(const std::function<int()>& body) {
  if (::GetPriorityClass(::GetCurrentProcess()) != NORMAL_PRIORITY_CLASS) return kAlreadyInBackground;
  const NormalPriorityAfterwards restore;
  return body();
}

#else

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// What the facility promises of one thread: nice 19, and the idle class (or
// the lowest best-effort level where the kernel refuses idle).
bool Lowered(pid_t thread) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno != 0 || nice != 19) return false;
  const long io = ::syscall(SYS_ioprio_get, platform::posix::kIoPriorityWhoProcess, thread);
  return io == platform::posix::kIoPriorityIdle || io == platform::posix::kIoPriorityLowestBestEffort;
}

int Isolated(const std::function<int()>& body) { return RunInChild(body); }

#endif

TEST(BackgroundMode, LowersTheCallerAThreadStartedBeforeAndOneStartedAfter) {
  const int failures = Isolated([]() -> int {
    int result = 0;
    if (platform::InBackgroundMode()) return kAlreadyInBackground;
#ifndef _WIN32
    std::promise<void> release;
    std::promise<pid_t> earlierId;
    std::thread earlier([&] {
      earlierId.set_value(ThisThread());
      release.get_future().wait();
    });
    const pid_t earlierThread = earlierId.get_future().get();
#endif

    const platform::TBackgroundMode mode = platform::EnterBackgroundMode();
    if (!platform::InBackgroundMode()) result |= kNotRemembered;
#ifdef _WIN32
    // The processor always; the disk only where the system has the mode.
    if (!mode.Processor) result |= kNotReported;
    if (!ProcessLowered(mode.Disk)) result |= kCallerNotLowered;
#else
    if (!mode.Processor || !mode.Disk) result |= kNotReported;
    if (!Lowered(ThisThread())) result |= kCallerNotLowered;
    if (!Lowered(earlierThread)) result |= kEarlierThreadNotLowered;
    bool laterLowered = false;
    std::thread later([&] { laterLowered = Lowered(ThisThread()); });
    later.join();
    if (!laterLowered) result |= kLaterThreadNotLowered;

    release.set_value();
    earlier.join();
#endif
    return result;
  });
  ASSERT_NE(failures, -1) << "the child did not exit normally";
  EXPECT_FALSE(failures & kAlreadyInBackground) << "in background mode before the test";
  EXPECT_FALSE(failures & kNotReported) << "reported as not lowered";
  EXPECT_FALSE(failures & kNotRemembered) << "InBackgroundMode still false";
  EXPECT_FALSE(failures & kCallerNotLowered) << "the calling thread";
  EXPECT_FALSE(failures & kEarlierThreadNotLowered) << "a thread that was running before";
  EXPECT_FALSE(failures & kLaterThreadNotLowered) << "a thread started after";
}

}  // namespace
