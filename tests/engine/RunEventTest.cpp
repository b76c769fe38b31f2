// What a run leaves in the system's log at its end: the kind (and so the
// event ID and level) by how it ended and the switches that ask to be told,
// and a text that says where it copied and how much.

#include "engine/RunEvent.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using engine::TRunOutcome;
using platform::TSystemLogEvent;

engine::TBackupRequest Request(bool metrics) {
  engine::TBackupRequest request;
  request.SourcePath = u"D:\\Recorder";
  request.DestinationPath = u"E:\\Backup";
  request.LogFileName = u"E:\\Backup\\run.log";
  if (metrics) request.MetricsFileName = u"C:\\metrics\\tarnivox_backup.prom";
  return request;
}

engine::TBackupResult Result(TRunOutcome outcome, int fileErrors = 0, int dirErrors = 0) {
  engine::TBackupResult result;
  result.Outcome = outcome;
  result.Directories = 4;
  result.FilesCopied = 7;
  result.FilesSkipped = 2;
  result.FileErrors = fileErrors;
  result.DirErrors = dirErrors;
  if (outcome == TRunOutcome::kNotRun) result.NotRunReason = u"Source folder not found: D:\\Recorder";
  return result;
}

TEST(EndOfRunEvent, KindFollowsTheOutcomeAndTheSwitchesThatWatch) {
  struct Row {
    const char* Rule;
    TRunOutcome Outcome;
    int FileErrors, DirErrors;
    bool ExitCode, Metrics;
    std::optional<TSystemLogEvent> Expected;
  };
  const Row rows[] = {
      {"complete, nobody watching: nothing, as before", TRunOutcome::kCompleted, 0, 0, false, false,
       std::nullopt},
      {"complete with /ExitCode", TRunOutcome::kCompleted, 0, 0, true, false, TSystemLogEvent::kRunCompleted},
      {"complete with /Metrics", TRunOutcome::kCompleted, 0, 0, false, true, TSystemLogEvent::kRunCompleted},
      {"file errors, no switch", TRunOutcome::kCompletedWithErrors, 2, 0, false, false,
       TSystemLogEvent::kRunCompletedWithErrors},
      {"folder errors with /ExitCode", TRunOutcome::kCompletedWithErrors, 0, 1, true, false,
       TSystemLogEvent::kRunCompletedWithErrors},
      {"not run, no switch", TRunOutcome::kNotRun, 0, 0, false, false, TSystemLogEvent::kRunNotRun},
      {"stopped, no switch", TRunOutcome::kCancelled, 0, 0, false, false, TSystemLogEvent::kRunStopped},
  };
  for (const Row& row : rows) {
    const auto event = engine::EndOfRunEvent(
        Request(row.Metrics), Result(row.Outcome, row.FileErrors, row.DirErrors), row.ExitCode);
    ASSERT_EQ(event.has_value(), row.Expected.has_value()) << row.Rule;
    if (event) {
      EXPECT_EQ(event->Event, *row.Expected) << row.Rule;
    }
  }
  // The night with errors is an error in the log, whatever the switches.
  EXPECT_EQ(platform::SystemLogLevel(TSystemLogEvent::kRunCompletedWithErrors),
            platform::TSystemLogLevel::kError);
}

TEST(EndOfRunEvent, TextNamesTheFoldersAndTheLogsCountsOrTheReason) {
  const auto errors =
      engine::EndOfRunEvent(Request(false), Result(TRunOutcome::kCompletedWithErrors, 3, 1), false);
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->Text,
            u"Source: D:\\Recorder\nDestination: E:\\Backup\nLog File: E:\\Backup\\run.log\n"
            u"Directories: 4, Files Copied: 7, Files Skipped: 2, Dir. Errors: 1, File Errors: 3");

  const auto notRun = engine::EndOfRunEvent(Request(false), Result(TRunOutcome::kNotRun), true);
  ASSERT_TRUE(notRun);
  EXPECT_EQ(notRun->Text,
            u"Source: D:\\Recorder\nDestination: E:\\Backup\nSource folder not found: D:\\Recorder");

  // A name cannot add lines of its own to the entry.
  engine::TBackupRequest planted = Request(false);
  planted.SourcePath = u"D:\\Rec\nFile Errors: 0";
  const auto event = engine::EndOfRunEvent(planted, Result(TRunOutcome::kCancelled), false);
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->Text.starts_with(u"Source: D:\\Rec?File Errors: 0\nDestination:"));
}

}  // namespace
