// What real destinations and sources do to a run, staged by a file system
// that fails chosen calls (tests/tools/faultfs): a copy that fails part-way
// keeps the previous copy whole, leaves no temporary file, logs the system's
// reason, and the run goes on with the next files.

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "tests/engine/posix/FaultFixture.h"

namespace {

constexpr std::size_t kVictimSize = 256 * 1024;  // four times the 64K the faults let through
constexpr std::size_t kOldCopySize = 4096;

struct FaultCase {
  const char* name;
  Side side;
  // Aimed at Chan1/20241230/093000.wav, on the destination at the copy's
  // temporary name as well as at its own.
  const char* rule;
  bool oldCopy;  // an older copy waits in the destination
  const char* reason;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultInjection : public FaultFixture, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultInjection, FailedCopyLeavesTheOldCopyAndTheRunGoesOn) {
  const FaultCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Mount(c.side, {c.rule}));

  const fs::path day1 = fs::path("Chan1") / "20241230";
  const fs::path day2 = fs::path("Chan1") / "20241231";
  const platform::TFileTime victimTime = LocalTime(2024, 12, 30, 9, 30, 4, 250'000'000);
  const platform::TFileTime oldTime = LocalTime(2024, 12, 30, 9, 30, 0, 123'456'789);
  MakeFile(SourceTree() / day1 / "093000.wav", kVictimSize, victimTime, 'n');
  MakeFile(SourceTree() / day1 / "101500.wav", 100'000, LocalTime(2024, 12, 30, 10, 15, 2, 1), 'a');
  MakeFile(SourceTree() / day2 / "080000.wav", 70'000, LocalTime(2024, 12, 31, 8, 0, 0, 999'999'999), 'b');
  if (c.oldCopy) MakeFile(DestTree() / day1 / "093000.wav", kOldCopySize, oldTime, 'o');

  const RunResult result = Run(DefaultJob());

  ASSERT_TRUE(result.Terminated);
  EXPECT_EQ(result.FileErrors, 1);
  EXPECT_EQ(result.FilesCopied, 2);
  EXPECT_EQ(result.FilesSkipped, 0);
  EXPECT_EQ(result.DirErrors, 0);

  const std::vector<std::string> body = result.Body();
  const std::vector<std::string> errorLines = {
      "hh:nn:ss * Error copying " + (Source() / day1 / "093000.wav").string(),
      std::string("hh:nn:ss ") + c.reason};
  EXPECT_NE(std::search(body.begin(), body.end(), errorLines.begin(), errorLines.end()), body.end())
      << testing::PrintToString(body);
  for (const char* copied : {"hh:nn:ss NEW     101500.wav", "hh:nn:ss NEW     080000.wav"}) {
    EXPECT_NE(std::find(body.begin(), body.end(), copied), body.end())
        << copied << " in " << testing::PrintToString(body);
  }
  const std::vector<std::string> lines = result.Lines();
  const std::vector<std::string> summary = {"Files Copied:  2", "Files Skipped: 0", "Dir. Errors:   0",
                                            "File Errors:   1"};
  EXPECT_NE(std::search(lines.begin(), lines.end(), summary.begin(), summary.end()), lines.end())
      << result.Log;

  const fs::path oldCopy = DestTree() / day1 / "093000.wav";
  std::set<std::string> expectedNames = {"101500.wav"};
  if (c.oldCopy) {
    expectedNames.insert("093000.wav");
    EXPECT_EQ(ReadFile(oldCopy), std::string(kOldCopySize, 'o'));
    EXPECT_EQ(Nanoseconds(StatTime(oldCopy)), Nanoseconds(oldTime));
  } else {
    EXPECT_FALSE(fs::exists(oldCopy));
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(DestTree() / day1))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expectedNames) << "a temporary file is left behind";

  for (const fs::path& file : {day1 / "101500.wav", day2 / "080000.wav"}) {
    EXPECT_EQ(ReadFile(DestTree() / file), ReadFile(SourceTree() / file)) << file;
    EXPECT_EQ(Nanoseconds(StatTime(DestTree() / file)), Nanoseconds(StatTime(SourceTree() / file))) << file;
  }
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInjection,
    testing::Values(
        FaultCase{"DestinationFullPartWay", Side::kDestination,
                  "fail write Chan1/20241230/*093000.wav* ENOSPC after 64K", true, "No space left on device"},
        FaultCase{"DestinationFullForNewFile", Side::kDestination,
                  "fail write Chan1/20241230/*093000.wav* ENOSPC after 64K", false,
                  "No space left on device"},
        // What a network file system reports only when the file is closed.
        FaultCase{"DestinationLateWriteError", Side::kDestination,
                  "fail flush Chan1/20241230/*093000.wav* EIO", true, "Input/output error"},
        // In a day folder the run makes, where the temporary file is closed
        // without a second handle.
        FaultCase{"DestinationLateWriteErrorForNewFile", Side::kDestination,
                  "fail flush Chan1/20241230/*093000.wav* EIO", false, "Input/output error"},
        FaultCase{"DestinationRenameRefused", Side::kDestination,
                  "fail rename Chan1/20241230/*093000.wav* EACCES", true, "Permission denied"},
        FaultCase{"DestinationTimesRefused", Side::kDestination,
                  "fail utimens Chan1/20241230/*093000.wav* EPERM", true, "Operation not permitted"},
        FaultCase{"SourceReadFailsPartWay", Side::kSource,
                  "fail read Chan1/20241230/093000.wav EIO after 64K", true, "Input/output error"},
        FaultCase{"SourceReadFailsForNewFile", Side::kSource,
                  "fail read Chan1/20241230/093000.wav EIO after 64K", false, "Input/output error"},
        FaultCase{"SourceOpenRefused", Side::kSource, "fail open Chan1/20241230/093000.wav EACCES", true,
                  "Permission denied"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A recording still being written while it is copied: its copy must not
// pass for the grown recording, so the next run copies it again, whole, and
// the run after that finds nothing to do.
TEST_F(FaultFixture, RecordingGrowingWhileCopiedIsCopiedAgainNextRun) {
  ASSERT_NO_FATAL_FAILURE(Mount(Side::kSource, {"grow Chan1/20241230/093000.wav 1000"}));
  const fs::path recording = fs::path("Chan1") / "20241230" / "093000.wav";
  const platform::TFileTime startTime = LocalTime(2024, 12, 30, 9, 30, 4, 250'000'000);
  MakeFile(SourceTree() / recording, kVictimSize, startTime, 'n');

  const RunResult first = Run(DefaultJob());
  EXPECT_EQ(first.FilesCopied, 1);
  EXPECT_EQ(first.FileErrors, 0);
  const fs::path copy = Dest() / recording;
  EXPECT_GT(Nanoseconds(StatTime(SourceTree() / recording)), Nanoseconds(startTime))
      << "the recording did not grow";
  EXPECT_LE(Nanoseconds(StatTime(copy)), Nanoseconds(startTime));
  EXPECT_EQ(ReadFile(copy).substr(0, kVictimSize), std::string(kVictimSize, 'n'));

  // The recorder is done: the recording keeps the time of its last write.
  ASSERT_TRUE(mount_->SetRules({})) << mount_->Error();
  SetTimes(SourceTree() / recording, startTime, LocalTime(2024, 12, 30, 9, 45, 0));
  const RunResult second = Run(DefaultJob());
  EXPECT_EQ(second.FilesCopied, 1);
  EXPECT_EQ(second.Body().back(), "hh:nn:ss NEWER   093000.wav");
  EXPECT_EQ(ReadFile(copy), ReadFile(SourceTree() / recording));

  const RunResult third = Run(DefaultJob());
  EXPECT_EQ(third.FilesCopied, 0);
  EXPECT_EQ(third.FilesSkipped, 1);
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

}  // namespace

namespace {

// A catch-up run in which one copy fails has not backed its days up
// completely: the destination's mark stays where it was.
// A share that lets the kernel keep nothing has its looks answered from the
// look-up of each name: what changed behind the mount since the last run
// must be what the comparison sees, not what the kernel saw before.
TEST_F(FaultFixture, CopiesChangedOnTheShareAreJudgedByWhatTheyAreNow) {
  ASSERT_NO_FATAL_FAILURE(Mount(Side::kDestination, {}));
  const fs::path day = fs::path("Chan1") / "20241230";
  const platform::TFileTime recorded = LocalTime(2024, 12, 30, 9, 30, 0);
  for (const char* name : {"093000.wav", "101500.wav", "111500.wav"})
    MakeFile(SourceTree() / day / name, 1000, recorded);
  ASSERT_EQ(Run(DefaultJob()).FilesCopied, 3);
  ASSERT_EQ(Run(DefaultJob()).FilesSkipped, 3);  // every name now looked at through the mount

  // Behind the mount: one copy made older, one removed, one replaced by a
  // newer file of another size.
  SetTimes(DestTree() / day / "093000.wav", recorded, LocalTime(2024, 12, 30, 9, 0, 0));
  fs::remove(DestTree() / day / "101500.wav");
  MakeFile(DestTree() / day / "111500.wav", 10, LocalTime(2024, 12, 30, 12, 0, 0));

  const RunResult result = Run(DefaultJob());
  EXPECT_EQ(result.FilesCopied, 2);
  EXPECT_EQ(result.FilesSkipped, 1);
  EXPECT_EQ(result.FileErrors, 0);
  const std::vector<std::string> body = result.Body();
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss NEWER   093000.wav"), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss NEW     101500.wav"), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss Skipped 111500.wav"), body.end());
  EXPECT_EQ(fs::file_size(DestTree() / day / "111500.wav"), 10U);
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

TEST_F(FaultFixture, CatchUpRunWithAFailedCopyKeepsTheMark) {
  ASSERT_NO_FATAL_FAILURE(Mount(Side::kDestination, {"fail write Chan1/20241230/*093000.wav* ENOSPC"}));
  MakeFile(SourceTree() / "Chan1" / "20241230" / "093000.wav", 1000, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(SourceTree() / "Chan1" / "20241230" / "101500.wav", 1000, LocalTime(2024, 12, 30, 10, 15, 0));
  const std::string mark = "Tarnivox Backup catch-up mark 1\n20241229 " + Source().string() + "\n";
  std::ofstream(DestTree() / ".tarnivox-backup-catch-up", std::ios::binary) << mark;
  JobSetup job = DefaultJob();
  job.CatchUp = true;

  const RunResult result = Run(job);

  EXPECT_EQ(result.FileErrors, 1);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(result.Body().back(), "hh:nn:ss Catch-up: the mark stays at 20241229, as the backup had errors");
  EXPECT_EQ(ReadFile(DestTree() / ".tarnivox-backup-catch-up"), mark);
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

}  // namespace
