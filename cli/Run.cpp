#include "cli/Run.h"

#include <exception>
#include <stop_token>

#include "cli/Streams.h"
#include "engine/RunEvent.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/ProcessPriority.h"
#include "platform/StopSignals.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace cli {

namespace {

// What the window would store on closing after this run: the command line's
// values, the range they gave, "Use Date/Time" cleared, "Catch Up" as it was.
void SaveFields(const TUnattendedRun& run, TMessages& messages) {
  settings::TStoredFields fields;
  fields.SourcePath = run.Request.SourcePath;
  fields.DestinationPath = run.Request.DestinationPath;
  fields.MaximumDays = run.MaxAge.value_or(10);
  fields.LogFile = run.LogText;
  // A maximum age that gave no range leaves the pickers on the stored one.
  const std::int32_t rangeDays = run.MaxAge ? *run.MaxAge : settings::StoredMaximumDays().value_or(10);
  const platform::TDateTime today = platform::Date();
  fields.StartDate = today - rangeDays;
  fields.StartTime = 0.0;
  fields.EndDate = today;
  fields.EndTime = platform::kEndOfDay;
  fields.UseDateTime = false;
  try {
    settings::Save(fields);
  } catch (const platform::Exception& failure) {
    messages.ShowError(failure.Message());
  } catch (const std::exception& failure) {
    messages.ShowError(platform::FromNative(failure.what()));
  }
}

}  // namespace

std::optional<std::u16string> LogFileName(const std::u16string& text) {
  const std::u16string folder = platform::ExtractFolderPart(text);
  if (text.empty()) return std::u16string();
  if (folder.empty()) return platform::ExecutableFolder() + text;
  if (platform::DirectoryExists(folder) || platform::ForceDirectories(folder)) return text;
  return std::nullopt;
}

TVerdict VerdictOf(const engine::TBackupResult& result) {
  if (result.Outcome == engine::TRunOutcome::kNotRun) return {2, u"not run: " + result.NotRunReason};
  std::u16string counts =
      platform::IntToStr(result.FilesCopied) + (result.Preview ? u" would be copied, " : u" copied, ") +
      platform::IntToStr(result.FilesSkipped) + u" skipped, " + platform::IntToStr(result.FileErrors) +
      u" file errors, " + platform::IntToStr(result.DirErrors) + u" folder errors";
  if (result.LogFailed) counts += u", the log not written";
  if (result.OutputErrors > (result.LogFailed ? 1 : 0)) counts += u", the report or metrics not written";
  switch (result.Outcome) {
    case engine::TRunOutcome::kCancelled: return {3, u"stopped: " + counts};
    case engine::TRunOutcome::kCompletedWithErrors: return {1, u"completed with errors: " + counts};
    default: return {0, u"completed: " + counts};
  }
}

int RunUnattended(const TUnattendedRun& run) {
  // Before the run's threads start, so that each is born with the lowered
  // priorities.
  if (run.Background) platform::EnterBackgroundMode();
  TMessages messages;

  engine::TBackupRequest request = run.Request;
  // A relative name would land in the working folder (System32 under the
  // Task Scheduler) while the log named only the name.
  request.ReportFileName = platform::ExpandFileName(request.ReportFileName);
  request.MetricsFileName = platform::ExpandFileName(request.MetricsFileName);
  if (const auto lockWait = settings::StoredLockWait()) request.Limits.LockWait = *lockWait;
  engine::TBackupResult result;
  const std::optional<std::u16string> logFile = LogFileName(run.LogText);
  if (!logFile) {
    messages.Show(u"Cannot create log file path!");
    result.Outcome = engine::TRunOutcome::kNotRun;
    result.NotRunReason = u"cannot create the log file's folder " + platform::ExtractFolderPart(run.LogText);
  } else {
    request.LogFileName = *logFile;
    TNoticeObserver observer;
    if (!run.ArgumentError.empty()) {
      result = engine::RefuseBackup(request, run.ArgumentError, observer);
    } else {
      std::stop_source stop;
      messages.SetOpenRunLog(request.LogFileName);
      {
        const platform::TStopSignals signals(stop);
        result = engine::RunBackup(request, observer, stop.get_token());
      }
      messages.SetOpenRunLog({});
    }
  }
  // So that an administrator who watches the system's log sees every night
  // that went wrong, and, where a monitor watches (/ExitCode, /Metrics),
  // every night that ran.
  if (const auto event = engine::EndOfRunEvent(request, result, run.ExitCode))
    platform::WriteSystemLog(event->Event, event->Text);
  const TVerdict verdict = VerdictOf(result);
  // Paths in it are shown as the run log shows them, each on its one line.
  if (run.ExitCode) ToStandardOutput(engine::LogName(verdict.Summary));
  SaveFields(run, messages);
  return run.ExitCode ? verdict.Status : 0;
}

}  // namespace cli
