// Two runs into one destination take turns: the second waits, showing why,
// until the first has ended, and a stop while it waits ends it untouched.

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
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread& run) { run.CancelRequested = true; };

  const RunResult result = Run(job);

  EXPECT_EQ(result.Statuses, std::vector<std::u16string>{Waiting()});
  EXPECT_EQ(result.Log, "ooo");
  EXPECT_FALSE(fs::exists(Dest()));
}

}  // namespace
