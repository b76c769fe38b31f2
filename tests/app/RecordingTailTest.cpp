// A recording still being written while backups run over it, as when the
// scheduler's run meets the recorder at work or the operator backs up during
// the day: every copy made meanwhile may be short, but once the recorder has
// stopped, the next run or the one after must bring the whole recording
// over. The danger lies in the two-second steps in which times are compared:
// a copy taken in the same step as the writer's last change looks as new as
// the finished recording and would be skipped for good.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
constexpr auto kWriting = std::chrono::milliseconds(1500);
constexpr auto kWritePause = std::chrono::milliseconds(5);
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kRounds = 3;
constexpr int kRunsAfterTheWriter = 2;

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Late in a two-second step of the clock, in which file times are compared.
// A writer that stops then has its last change share a step with every copy
// taken in the step's first part, which then looks as new as the finished
// recording: the case that decides whether a tail is lost.
bool LateInATwoSecondStep() {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec % 2 == 1 && now.tv_nsec >= 600'000'000;
}

// The recorder: appends a chunk of new sound to the file every few
// milliseconds for a while, as it would write a recording, then stops late in
// a two-second step and sets done.
class RecorderWriter {
 public:
  RecorderWriter(const fs::path& file, std::atomic<bool>& done)
      : thread_([file, &done] {
          Fd out(open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
          const auto writeUntil = std::chrono::steady_clock::now() + kWriting;
          for (int chunk = 0;
               out.Get() >= 0 && (std::chrono::steady_clock::now() < writeUntil || !LateInATwoSecondStep());
               ++chunk) {
            const std::string bytes = SampleBytes(chunk, kChunk);
            if (write(out.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
            std::this_thread::sleep_for(kWritePause);
          }
          done = true;
        }) {}

 private:
  std::jthread thread_;
};

std::string TimeText(const std::timespec& time) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(time.tv_sec), time.tv_nsec);
  return text;
}

class RecordingTail : public ProgramFixture {
 protected:
  RecordingTail() : ProgramFixture("tail") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    log_ = root_ / "run.log";
  }

  // One backup to its end, with the default range of days.
  void RunBackup() {
    const ChildResult run =
        RunChild(TarnivoxProgram(), {source_.string(), destination_.string(), "/Log:" + log_.string()}, env_,
                 root_ / "capture", kDeadline);
    ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  }

  fs::path log_;
};

TEST_F(RecordingTail, FinishedRecordingIsCopiedWholeByTheNextRuns) {
  const std::string today = DayText(0);
  // A finished recording beside the growing one, copied once and then skipped.
  WriteFileWithTime(source_ / "Chan1" / today / "000000.wav", SampleBytes(7, 5000), LocalTime(0, 0, 0, 0, 0));

  for (int round = 0; round < kRounds; ++round) {
    char name[32];
    std::snprintf(name, sizeof name, "12%02d00.wav", round);
    const std::string recording = "Chan1/" + today + "/" + name;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + recording);

    int runsWhileWriting = 0;
    {
      std::atomic<bool> done{false};
      RecorderWriter writer(source_ / recording, done);
      while (!done) {
        ASSERT_NO_FATAL_FAILURE(RunBackup());
        ++runsWhileWriting;
      }
    }

    int runsAfter = 0;
    while (runsAfter < kRunsAfterTheWriter && !SameBytes(destination_ / recording, source_ / recording)) {
      ASSERT_NO_FATAL_FAILURE(RunBackup());
      ++runsAfter;
    }

    const auto sourceSize = fs::file_size(source_ / recording);
    const auto copySize = fs::exists(destination_ / recording) ? fs::file_size(destination_ / recording) : 0;
    EXPECT_TRUE(SameBytes(destination_ / recording, source_ / recording))
        << "after " << runsWhileWriting << " runs while writing and " << runsAfter
        << " after, the copy holds " << copySize << " of " << sourceSize << " bytes; source time "
        << TimeText(LastWriteTime(source_ / recording)) << ", copy time "
        << TimeText(LastWriteTime(destination_ / recording)) << "; the last run's log:\n"
        << ReadBytes(log_);
    if (runsAfter > 0) {
      EXPECT_NE(ReadBytes(log_).find("\r\nDir. Errors:   0\r\nFile Errors:   0\r\n"), std::string::npos)
          << "the last run reported errors:\n"
          << ReadBytes(log_);
    }
    EXPECT_TRUE(HiddenEntriesBelow(destination_).empty()) << "a temporary was left behind";
  }
}

}  // namespace
