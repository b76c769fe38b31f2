#include "platform/ProcessPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/posix/IoPriority.h"

namespace platform {

namespace {

constexpr int kLowestNice = 19;

int SetIoPriority(pid_t thread, int value) {
  return static_cast<int>(::syscall(SYS_ioprio_set, posix::kIoPriorityWhoProcess, thread, value));
}

// The threads the process has now. Linux keeps nice and the I/O priority
// per thread, so each is lowered on its own.
std::set<pid_t> Threads() {
  std::set<pid_t> threads;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/self/task", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    char* rest = nullptr;
    const long id = std::strtol(name.c_str(), &rest, 10);
    if (rest != name.c_str() && *rest == '\0') threads.insert(static_cast<pid_t>(id));
  }
  if (threads.empty()) threads.insert(static_cast<pid_t>(::syscall(SYS_gettid)));
  return threads;
}

std::atomic<bool> entered{false};

}  // namespace

bool InBackgroundMode() { return entered.load(); }

TBackgroundMode EnterBackgroundMode() {
  entered = true;
  TBackgroundMode mode;
  // The idle class is served only when the disk has nothing else to do (with
  // a bound against starving it); a kernel that refuses it for this account
  // still takes the lowest best-effort level.
  int ioPriority = posix::kIoPriorityIdle;
  if (SetIoPriority(0, posix::kIoPriorityIdle) != 0 &&
      SetIoPriority(0, posix::kIoPriorityLowestBestEffort) == 0)
    ioPriority = posix::kIoPriorityLowestBestEffort;
  mode.Disk = true;
  mode.Processor = true;
  // A thread may start another while the list is being walked: walking
  // again until no new thread shows up catches one started by a thread not
  // yet lowered.
  std::set<pid_t> done;
  for (bool found = true; found;) {
    found = false;
    for (const pid_t thread : Threads()) {
      if (!done.insert(thread).second) continue;
      found = true;
      // A thread that has ended meanwhile (ESRCH) needs nothing.
      if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kLowestNice) != 0 && errno != ESRCH)
        mode.Processor = false;
      if (SetIoPriority(thread, ioPriority) != 0 && errno != ESRCH) mode.Disk = false;
    }
  }
  return mode;
}

}  // namespace platform
