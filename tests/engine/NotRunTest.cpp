// A run that cannot run still replaces the previous log, with one line
// saying why and a summary of zeros, so that an operator never reads the
// last run's log as this one's; the window learns why as well.

#include <functional>
#include <string>

#include "BackupFixture.h"

namespace {

class NotRun : public BackupFixture {};

const std::vector<std::string> kZeroSummary = {
    "Directories:   0", "Files Copied:  0", "Files Skipped: 0", "Dir. Errors:   0", "File Errors:   0",
};

// The header of the default job, the reason as the only body line, and a
// summary of zeros.
void ExpectNotRunLog(const RunResult& result, const std::string& reason) {
  const std::vector<std::string> lines = result.Lines();
  ASSERT_GE(lines.size(), 12u) << result.Log;
  EXPECT_TRUE(lines.front().starts_with("Source:      ")) << result.Log;
  EXPECT_EQ(result.Body(), std::vector<std::string>{"hh:nn:ss " + reason});
  const std::vector<std::string> counts(lines.end() - 6, lines.end() - 1);
  EXPECT_EQ(counts, kZeroSummary);
}

TEST_F(NotRun, MissingSourceFolderReplacesTheOldLogWithTheReason) {
  MakeFile(LogPath(), 3, LocalTime(2024, 12, 30, 2, 30, 0), 'o');
  JobSetup job = DefaultJob();
  job.SourcePath = Wide(Root() / "unplugged");

  const RunResult result = Run(job);

  const std::string reason = "Source folder not found: " + (Root() / "unplugged").string();
  ExpectNotRunLog(result, reason);
  EXPECT_EQ(Narrow(result.NotRunReason), reason);
  EXPECT_EQ(result.Notices, (std::vector<RunResult::Notice>{{result.NotRunReason, true}}));
  EXPECT_FALSE(fs::exists(Dest()));
}

// A destination that must exist (a backup disk that may not be mounted):
// missing, or a file at its name, the run does not start; present, it runs.
TEST_F(NotRun, ADestinationThatMustExistIsUsedOnlyWhereItIsAFolder) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  const struct {
    const char* Rule;
    std::function<void(const fs::path&)> Arrange;
    bool Runs;
  } rows[] = {
      {"missing", [](const fs::path&) {}, false},
      {"a file at its name", [](const fs::path& d) { MakeFile(d, 1, LocalTime(2024, 12, 31, 9, 0, 0)); },
       false},
      {"present", [](const fs::path& d) { MakeFolder(d); }, true},
  };
  int row = 0;
  for (const auto& c : rows) {
    SCOPED_TRACE(c.Rule);
    const fs::path destination = Root() / ("dst" + std::to_string(row++));
    c.Arrange(destination);
    JobSetup job = DefaultJob();
    job.DestinationPath = Wide(destination);
    job.NoCreate = true;

    const RunResult result = Run(job);

    if (c.Runs) {
      EXPECT_EQ(result.Outcome, TRunOutcome::kCompleted);
      EXPECT_EQ(result.FilesCopied, 1);
    } else {
      const std::string reason = "Destination folder not found: " + Narrow(Wide(destination));
      ExpectNotRunLog(result, reason);
      EXPECT_EQ(result.Outcome, TRunOutcome::kNotRun);
      EXPECT_FALSE(fs::is_directory(destination)) << "no folder made";
    }
  }
}

TEST_F(NotRun, RunThatRanReportsNoReason) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  const RunResult result = Run(DefaultJob());
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(result.NotRunReason, u"");
  EXPECT_TRUE(result.Notices.empty());
}

}  // namespace
