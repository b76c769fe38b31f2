// What a run leaves beside its log when asked: its report and its metrics,
// each written in one step at the run's end.

#include <chrono>

#include "engine/BackupRun.h"
#include "engine/ReportPage.h"
#include "engine/RunReport.h"
#include "platform/FileSystem.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"

namespace engine {

namespace {

// A metrics file is a few dozen lines; what is larger is not one of ours.
constexpr std::size_t kMetricsLimit = 1 << 16;

}  // namespace

TRunCounts TBackupRun::Counts() const {
  return {sourceFiles_, sourceBytes_, filesCopied_, bytesCopied_, filesSkipped_, fileErrors_, dirErrors_};
}

void TBackupRun::WriteRunOutputs(double durationSeconds) {
  if (request_.ReportFileName.empty() && request_.MetricsFileName.empty()) return;
  record_.Finish();
  TRunFacts facts;
  facts.Source = request_.SourcePath;
  facts.Destination = request_.DestinationPath;
  facts.StartDateText = startDateText_;
  facts.StartTimeText = startTimeText_;
  facts.EndDateText = endDateText_;
  facts.EndTimeText = endTimeText_;
  facts.CatchUp = request_.CatchUp;
  facts.Preview = request_.Preview;
  facts.Started = startedAt_;
  facts.Ended = completedAt_;
  facts.DurationSeconds = durationSeconds;
  facts.EndedUnixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  facts.NotRunReason = notRunReason_;
  facts.Folders = destFolders_.Count();
  facts.Totals = Counts();
  facts.Record = &record_;
  facts.Verify = request_.Verify;
  facts.Verified = verify_;

  // The report first: the metrics are what a monitoring system watches, so
  // they must show a report that could not be written. Metrics that cannot
  // be written show there anyway, as a last run that grows old.
  if (!request_.ReportFileName.empty()) {
    facts.Outcome = Outcome();
    WriteRunOutput(request_.ReportFileName,
                   IsReportPageName(request_.ReportFileName) ? ReportPage(facts) : ReportJson(facts),
                   u"Report");
  }
  if (!request_.MetricsFileName.empty()) {
    if (request_.Preview) {
      // A monitoring system would take its counts for a night's backup.
      log_.Write(u"Metrics: not written by a preview", TLogLine::kTimed);
      return;
    }
    std::string previous;
    const bool hadPrevious =
        static_cast<bool>(platform::ReadSmallFile(request_.MetricsFileName, kMetricsLimit, previous));
    facts.Outcome = Outcome();
    WriteRunOutput(request_.MetricsFileName,
                   MetricsText(facts, hadPrevious ? std::optional<std::string_view>(previous) : std::nullopt),
                   u"Metrics");
  }
}

void TBackupRun::WriteRunOutput(const std::u16string& path, const std::string& content,
                                std::u16string_view what) {
  const platform::TStatus written = platform::ReplaceSmallFile(path, content);
  if (written) {
    log_.Write(std::u16string(what) + u": written to " + LogName(path), TLogLine::kTimed);
    return;
  }
  ++outputErrors_;
  const std::u16string line =
      std::u16string(what) + u": cannot write " + LogName(path) + u" (" + written.Error().Text() + u")";
  log_.Write(u"* " + line, TLogLine::kTimed);
  observer_.Notice(line, TNoticeKind::kFailure);
}

}  // namespace engine
