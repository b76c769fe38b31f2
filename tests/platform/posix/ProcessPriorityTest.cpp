// Background mode lowers nice and the I/O class of every thread the process
// has, so that no thread of a run, whenever it started, competes with the
// recorder at the normal priority. Each case runs in a forked child: the
// lowered values cannot be raised again without privileges.

#include "platform/ProcessPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/IoPriority.h"
#include "tests/platform/TempFolder.h"

namespace {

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

enum : int {
  kNotReported = 1,
  kCallerNotLowered = 2,
  kEarlierThreadNotLowered = 4,
  kLaterThreadNotLowered = 8
};

TEST(BackgroundMode, LowersTheCallerAThreadStartedBeforeAndOneStartedAfter) {
  const int failures = RunInChild([] {
    int result = 0;
    std::promise<void> release;
    std::promise<pid_t> earlierId;
    std::thread earlier([&] {
      earlierId.set_value(ThisThread());
      release.get_future().wait();
    });
    const pid_t earlierThread = earlierId.get_future().get();

    const platform::TBackgroundMode mode = platform::EnterBackgroundMode();
    if (!mode.Processor || !mode.Disk) result |= kNotReported;
    if (!Lowered(ThisThread())) result |= kCallerNotLowered;
    if (!Lowered(earlierThread)) result |= kEarlierThreadNotLowered;
    bool laterLowered = false;
    std::thread later([&] { laterLowered = Lowered(ThisThread()); });
    later.join();
    if (!laterLowered) result |= kLaterThreadNotLowered;

    release.set_value();
    earlier.join();
    return result;
  });
  ASSERT_NE(failures, -1) << "the child did not exit normally";
  EXPECT_FALSE(failures & kNotReported) << "reported as not lowered";
  EXPECT_FALSE(failures & kCallerNotLowered) << "the calling thread";
  EXPECT_FALSE(failures & kEarlierThreadNotLowered) << "a thread that was running before";
  EXPECT_FALSE(failures & kLaterThreadNotLowered) << "a thread started after";
}

}  // namespace
