// The real program with and without /Background, looked at while its run
// waits for the destination's lock: with the switch every thread it has then
// (the window's and the run's) runs at nice 19 and the idle I/O class, which
// the run's later threads take from them; without it, every thread keeps
// the priorities it was started with.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"
#include "platform/posix/IoPriority.h"

namespace fs = std::filesystem;

namespace {

// Serves both as the limit on waiting for the lock message and as the deadline for the whole run.
// Both are counted from the child's start, so the time spent looking at threads comes out of the
// same 60 s.
constexpr auto kDeadline = std::chrono::seconds(60);

// The io field holds the raw value the kernel reports, class and level packed together. Equality
// therefore covers nice, class and level at once.
struct Priorities {
  int nice = 0;
  long io = 0;
  bool operator==(const Priorities&) const = default;
};

void PrintTo(const Priorities& p, std::ostream* out) {
  *out << "nice " << p.nice << ", I/O class " << platform::posix::IoPriorityClass(p.io) << " level "
       << platform::posix::IoPriorityData(p.io);
}

// On Linux nice belongs to the thread, and PRIO_PROCESS accepts a thread id, so this sees one
// thread and not the whole process.
Priorities OfThread(pid_t thread) {
  errno = 0;
  Priorities p;
  p.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  // The C library has no wrapper for this call, hence the raw system call.
  p.io = ::syscall(SYS_ioprio_get, platform::posix::kIoPriorityWhoProcess, thread);
  return p;
}

// Linux lists each thread of a process as a folder named by its id under /proc/<pid>/task. The
// result is a snapshot: threads started later are not in it.
std::vector<pid_t> ThreadsOf(pid_t process) {
  std::vector<pid_t> threads;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/task"))
    threads.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  return threads;
}

struct SwitchCase {
  const char* rule;
  std::vector<std::string> switches;
  bool lowered;
};

// GoogleTest finds this by argument type and names the row by its rule.
void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.rule; }

class BackgroundMode : public ProgramFixture, public testing::WithParamInterface<SwitchCase> {
 protected:
  BackgroundMode() : ProgramFixture("background") {}
};

TEST_P(BackgroundMode, SetsThePrioritiesOfEveryThreadOnlyWithTheSwitch) {
  const SwitchCase& row = GetParam();
  WriteFileWithTime(source_ / "Chan1" / DayText(0) / "010000.wav", SampleBytes(1, 500),
                    TimeBeforeNow(600, 0));
  fs::create_directories(destination_);
  // The test takes the lock before the child starts, so the run finds it held and stays waiting
  // while its threads are looked at.
  platform::TFolderLock held;
  ASSERT_EQ(held.TryLock(platform::FromNative(destination_.string())),
            platform::TFolderLock::Result::kLocked);

  std::vector<std::string> args{source_.string(), destination_.string(), "/Maxage:1"};
  args.insert(args.end(), row.switches.begin(), row.switches.end());
  RunningChild child(TarnivoxProgram(), args, env_, root_ / "capture");
  // The child's standard error goes to a file, so its progress is polled there every 20 ms. An
  // early end of the child also stops the loop, and the assertion below then shows what it
  // printed.
  while (child.Running() && child.ErrorSoFar().find("Waiting for another backup") == std::string::npos &&
         child.SinceStart() < kDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(child.Running()) << "the run did not wait for the lock: " << child.ErrorSoFar();

  // A child inherits nice and I/O priority from the thread that spawns it, so the test's own
  // values are what an unchanged child must show.
  const Priorities own = OfThread(static_cast<pid_t>(::syscall(SYS_gettid)));
  const std::vector<pid_t> threads = ThreadsOf(child.Pid());
  EXPECT_GE(threads.size(), 2U) << "the window's thread and the run's";
  for (const pid_t thread : threads) {
    const Priorities seen = OfThread(thread);
    if (row.lowered) {
      EXPECT_EQ(seen.nice, 19) << "thread " << thread;
      EXPECT_TRUE(seen.io == platform::posix::kIoPriorityIdle ||
                  seen.io == platform::posix::kIoPriorityLowestBestEffort)
          << "thread " << thread << ": " << testing::PrintToString(seen);
    } else {
      EXPECT_EQ(seen, own) << "thread " << thread;
    }
  }

  // This must come before Wait: with the lock still held the run would keep waiting until the
  // deadline killed it.
  held.Unlock();
  const ChildResult result = child.Wait(kDeadline);
  ASSERT_TRUE(result.finished) << result.Describe();
  EXPECT_TRUE(fs::exists(destination_ / "Chan1" / DayText(0) / "010000.wav"))
      << "the run went on once unlocked";
}

// The last row guards against matching by prefix: "/Backgrounds" begins with the switch's name and
// must still change nothing.
const SwitchCase kSwitchCases[] = {
    {"the switch lowers every thread", {"/Background"}, true},
    {"the switch name in any case, with a hyphen", {"-BACKGROUND"}, true},
    {"without the switch nothing changes", {}, false},
    {"a longer name is not the switch", {"/Backgrounds"}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, BackgroundMode, testing::ValuesIn(kSwitchCases));

// In background mode a large copy goes to the disk piece by piece, resting
// between pieces: the pieces must still make the whole file, the last short
// one too.
class BackgroundCopy : public ProgramFixture {
 protected:
  BackgroundCopy() : ProgramFixture("bgcopy") {}
};

TEST_F(BackgroundCopy, ALargeRecordingIsCopiedWhole) {
  // The size is 5 MiB plus 17 bytes, 5242897 in all. Pieces of 1 MiB, for example, would leave a
  // last one of 17 bytes.
  const std::string recording = SampleBytes(7, (5u << 20) + 17);
  const fs::path name = fs::path("Chan1") / DayText(0) / "010000.wav";
  WriteFileWithTime(source_ / name, recording, TimeBeforeNow(600, 0));
  const ChildResult run =
      RunChild(TarnivoxProgram(), {source_.string(), destination_.string(), "/Maxage:1", "/Background"}, env_,
               root_ / "capture", kDeadline);
  ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  std::ifstream copy(destination_ / name, std::ios::binary);
  // Stream buffer iterators take the bytes unformatted, so whitespace in the recording is kept.
  const std::string copied{std::istreambuf_iterator<char>(copy), {}};
  EXPECT_EQ(copied.size(), recording.size());
  // Compared inside EXPECT_TRUE so that a failure prints the message and not megabytes of bytes.
  EXPECT_TRUE(copied == recording) << "the copy differs from its recording";
}

}  // namespace
