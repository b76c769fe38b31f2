// Two runs into one destination take turns: the second waits, showing why,
// until the first has ended, and a stop while it waits ends it untouched.

#include <gmock/gmock.h>

#include <thread>

#include <chrono>

#include "BackupFixture.h"
#include "platform/FolderLock.h"

namespace {

class OverlappingRun : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    platform::TFolderLock probe;
    if (probe.TryLock(Wide(Root())) == platform::TFolderLock::Result::kUnavailable) {
      GTEST_SKIP() << "no folder lock on this platform: runs into one destination do not take turns here";
    }
  }

  // The lock goes before the test's folders: it is keyed by the folder's
  // inode, which a test starting meanwhile in another process may be given
  // for a folder of its own, and would then find busy.
  void TearDown() override {
    otherRun_.Unlock();
    BackupFixture::TearDown();
  }

  // What another run into Dest() holds while it goes on.
  void HoldTheDestination() {
    ASSERT_EQ(otherRun_.TryLock(Wide(Dest())), platform::TFolderLock::Result::kLocked);
  }
  std::u16string Waiting() const { return u"Waiting for another backup into " + Wide(Dest()); }

  platform::TFolderLock otherRun_;
};

TEST_F(OverlappingRun, SecondRunWaitsForTheFirstThenRuns) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  HoldTheDestination();
  JobSetup job = DefaultJob();
  job.OnStatus = [&](const std::u16string& status, TCopyFilesThread&) {
    if (status == Waiting()) otherRun_.Unlock();
  };

  const RunResult result = Run(job);

  ASSERT_FALSE(result.Statuses.empty());
  EXPECT_EQ(result.Statuses.front(), Waiting());
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(result.Lines().front(), "Source:      " + Source().string());
}

TEST_F(OverlappingRun, StopWhileWaitingEndsTheRunLeavingTheOldLog) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  MakeFile(LogPath(), 3, LocalTime(2024, 12, 30, 2, 30, 0), 'o');
  HoldTheDestination();
  JobSetup job = DefaultJob();
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread& run) { run.RequestStop(); };

  const RunResult result = Run(job);

  EXPECT_EQ(result.Statuses, std::vector<std::u16string>{Waiting()});
  EXPECT_EQ(result.Log, "ooo");
  EXPECT_FALSE(fs::exists(Dest()));
}

// A wait is bounded: past its limit the run gives up, writing the log of a
// run that did not run. The limit is read on the steady clock, which the test
// moves on as soon as the wait begins.
TEST_F(OverlappingRun, WaitPastItsLimitGivesUpWithALogSayingWhy) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  MakeFile(LogPath(), 3, LocalTime(2024, 12, 30, 2, 30, 0), 'o');
  HoldTheDestination();
  const struct {
    const char* rule;
    std::int32_t minutes;
    double waited;  // minutes the clock moves on once the wait begins
  } rows[] = {
      {"the default, six hours, passed", 360, 361},
      {"a limit of its own, passed", 5, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    JobSetup job = DefaultJob();
    job.Limits.LockWait = std::chrono::minutes(row.minutes);
    job.OnStatus = [&](const std::u16string& status, TCopyFilesThread&) {
      if (status == Waiting()) AdvanceClock(row.waited / (24 * 60));
    };

    const RunResult result = Run(job);

    const std::string reason = "Gave up waiting for another backup into " + Dest().string() + " after " +
                               std::to_string(row.minutes) + " minutes";
    EXPECT_EQ(result.Body(), std::vector<std::string>{"hh:nn:ss " + reason});
    EXPECT_THAT(result.Log, ::testing::HasSubstr("Files Copied:  0\r\n"));
    EXPECT_EQ(result.FilesCopied, 0);
    EXPECT_EQ(Narrow(result.NotRunReason), reason);
    EXPECT_EQ(result.Notices,
              (std::vector<RunResult::Notice>{{Waiting(), false}, {result.NotRunReason, true}}));
    EXPECT_FALSE(fs::exists(Dest()));
  }
}

#ifndef _WIN32
// The wait's notice goes to standard error and the system's log as every
// other line does: a destination's control characters shown as "?", so that
// a name cannot forge or wipe lines there (Windows names hold none).
TEST_F(OverlappingRun, TheWaitNoticeShowsControlCharactersAsQuestionMarks) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  const fs::path dest = Root() / "dst\r\x1b[2J\a\nforged";
  fs::create_directories(dest);
  ASSERT_EQ(otherRun_.TryLock(Wide(dest)), platform::TFolderLock::Result::kLocked);
  const std::u16string shown = u"Waiting for another backup into " + Wide(Root()) + u"/dst??[2J??forged";
  JobSetup job = DefaultJob();
  job.DestinationPath = Wide(dest);
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) { otherRun_.Unlock(); };

  const RunResult result = Run(job);

  ASSERT_FALSE(result.Notices.empty());
  EXPECT_EQ(Narrow(result.Notices.front().Text), Narrow(shown));
  EXPECT_FALSE(result.Notices.front().Failure);
  ASSERT_FALSE(result.Statuses.empty());
  EXPECT_EQ(result.Statuses.front(), shown);
  EXPECT_EQ(result.FilesCopied, 1);
}
#endif

// Which runs take turns: each holds the deepest existing folder of its
// destination exclusively and every folder above it shared.
TEST_F(OverlappingRun, RunsIntoNestedFoldersTakeTurnsAndIntoSideBySideFoldersDoNot) {
  struct Row {
    const char* rule;
    const char* held;
    const char* tried;
    platform::TFolderLock::Result expected;
  };
  using enum platform::TFolderLock::Result;
  const Row rows[] = {
      {"the same folder -> waits", "x", "x", kBusy},
      {"the same folder spelt with . and .. -> waits", "x/y", "x/./a/../y/", kBusy},
      // Where names differ by case alone (POSIX) "X" would be made beside "x".
      {"the same folder in capitals -> waits", "x/y", "X/Y", kBusy},
      {"a folder inside the held one -> waits", "x", "x/y", kBusy},
      {"the folder around the held one -> waits", "x/y", "x", kBusy},
      {"a folder not made yet inside the held one -> waits", "x", "x/new/deeper", kBusy},
      {"two folders not made yet in one folder -> wait, each holding that folder", "x/new1", "x/new2", kBusy},
      {"side by side folders -> go on", "x/a", "x/b", kLocked},
  };
  for (const char* folder : {"x/y", "x/a", "x/b"}) fs::create_directories(Root() / folder);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    platform::TFolderLock first;
    platform::TFolderLock second;
    ASSERT_EQ(first.TryLock(Wide(Root() / fs::path(row.held).make_preferred())), kLocked);
    EXPECT_EQ(second.TryLock(Wide(Root() / fs::path(row.tried).make_preferred())), row.expected);
    // Either order of taking gives the same answer.
    first.Unlock();
    second.Unlock();
    ASSERT_EQ(second.TryLock(Wide(Root() / fs::path(row.tried).make_preferred())), kLocked);
    EXPECT_EQ(first.TryLock(Wide(Root() / fs::path(row.held).make_preferred())), row.expected);
  }
}

// The run's thread takes the lock and may end before the lock is given back
// elsewhere (a worker's lock dies with its object, on whichever thread).
TEST_F(OverlappingRun, ALockOutlivesTheThreadThatTookItUntilGivenBack) {
  platform::TFolderLock run;
  platform::TFolderLock::Result taken = platform::TFolderLock::Result::kUnavailable;
  std::thread([&] { taken = run.TryLock(Wide(Root())); }).join();
  ASSERT_EQ(taken, platform::TFolderLock::Result::kLocked);

  platform::TFolderLock other;
  EXPECT_EQ(other.TryLock(Wide(Root())), platform::TFolderLock::Result::kBusy);
  std::thread([&] { run.Unlock(); }).join();
  EXPECT_EQ(other.TryLock(Wide(Root())), platform::TFolderLock::Result::kLocked);
}

}  // namespace
